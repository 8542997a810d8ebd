// The windows open where the user left them, kept in windows.ini in the user's settings folder,
// and never out of reach when the screen is smaller now or the file holds nonsense.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "layout/Layout.h"
#include "local/WindowPlaces.h"
#include "platform/Ini.h"
#include "platform/QtAccess.h"
#include "platform/Ui.h"
#include "platform/WindowPlace.h"
#include "tests/support/MainWindows.h"

namespace {

class WindowPlace : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        std::filesystem::remove(windowPlacesPath());
        panel_ = ui::LoadPanel(0, layout::PANEL_TABLE);
        ASSERT_GT(panel_, 0);
    }
    void TearDown() override {
        ui::DiscardPanel(panel_);
        std::filesystem::remove(windowPlacesPath());
    }
    static void writePlaces(const std::string& text) { std::ofstream(windowPlacesPath()) << text; }
    static std::string places() {
        std::ifstream in(windowPlacesPath());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    QWidget* window() const { return ui::qt::panelWidget(panel_); }
    int panel_ = 0;
};

TEST_F(WindowPlace, KeptAtTheEndAndRestoredAtTheNextStart) {
    // Never shown: nothing to keep, and the file is not made for it.
    EXPECT_TRUE(keepWindowPlace(panel_, "Table"));
    EXPECT_FALSE(std::filesystem::exists(windowPlacesPath()));

    writePlaces("[Windows]\nMonitor = 10,20,600,400\nTable = 30,40,520,380\n");
    restoreWindowPlace(panel_, "Table");
    ui::DisplayPanel(panel_);
    EXPECT_EQ(ui::WindowPlaceText(panel_), "30,40,520,380");

    window()->move(50, 60);
    window()->resize(500, 360);
    ASSERT_TRUE(keepWindowPlace(panel_, "Table"));
    ini::IniFile file;
    file.readFromString(places());
    ASSERT_NE(file.rawValue("Windows", "Table"), nullptr);
    EXPECT_EQ(*file.rawValue("Windows", "Table"), "50,60,500,360");
    ASSERT_NE(file.rawValue("Windows", "Monitor"), nullptr);  // another window's place stays
    EXPECT_EQ(*file.rawValue("Windows", "Monitor"), "10,20,600,400");

    // Shown once, a window keeps its place in this run: opening it again does not move it back.
    ui::HidePanel(panel_);
    writePlaces("[Windows]\nTable = 0,0,300,300\n");
    restoreWindowPlace(panel_, "Table");
    EXPECT_EQ(ui::WindowPlaceText(panel_), "50,60,500,360");
}

TEST_F(WindowPlace, APlaceOffTheScreenOrBeyondItComesBackInside) {
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    writePlaces("[Windows]\nTable = 90000,-5000,20000,20000\n");
    restoreWindowPlace(panel_, "Table");
    ui::DisplayPanel(panel_);
    EXPECT_TRUE(free.contains(window()->frameGeometry()))
        << ui::WindowPlaceText(panel_) << " on " << free.width() << "x" << free.height();
}

TEST_F(WindowPlace, TextsThatAreNoPlaceLeaveTheWindowAlone) {
    const QSize before = window()->size();
    for (const char* text :
         {"", "1,2,3", "a,b,c,d", "1,2,0,5", "1,2,3,4,5", "1,2,300,400,minimized", "1,2,99999999999,4"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ui::RestoreWindowPlace(panel_, text));
        EXPECT_EQ(window()->size(), before);
    }
    EXPECT_TRUE(ui::RestoreWindowPlace(panel_, "1,2,300,400,maximized"));
    EXPECT_TRUE(window()->windowState() & Qt::WindowMaximized);
}

}  // namespace
