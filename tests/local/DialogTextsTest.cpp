#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LocalTestSupport.h"
#include "app/Vrel.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "platform/Table.h"
#include "platform/Ui.h"

using localtest::PopupCapture;
using localtest::ScratchDir;

namespace {

const char* const kDialogFile =
    "[CommSetWindow]\n"
    "CommSetTitle = Port settings\n"
    "CommSectionName = Serial line\n"
    "PortNo = Port number\n"
    "BaudRate = Speed\n"
    "DataBits = Bits\n"
    "Parity = Check\n"
    "; StopBits missing: the layout keeps its own caption\n"
    "[TableWindow]\n"
    "TableTitle = Records table\n"
    "TableSectionName = All records\n"
    "Col1 = Nr\n"
    "Col2 = Day\n"
    "Col3 = Clock\n"
    "Col4 = First\n"
    "Col5 = Second\n"
    "Col6 = Third\n"
    "[LoggerSetWindow]\n"
    "LoggerSetTitle = Logger\n";

class DialogTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        local = LocalSettings{};
        clearUiTexts();
        resetLinkState();
        local.localIniPath = "/opt/meltrix/local.ini";
        local.languageFilePath = dir.write("lang.lng", kDialogFile);
        setUiText("CMDOk", "Accept");
        setUiText("CMDCancel", "Drop");
        for (const char* key : {"Sensor-1", "Sensor-2", "Sensor-3", "Sensor-5", "Sensor-7"}) {
            setUiText(key, std::string("S") + key[7]);
        }
    }
    void TearDown() override {
        if (linkState.portPanel > 0) ui::DiscardPanel(linkState.portPanel);
        if (app.tablePanel > 0) ui::DiscardPanel(app.tablePanel);
        linkState.portPanel = 0;
        app.tablePanel = 0;
        resetLinkState();
        local = LocalSettings{};
        clearUiTexts();
    }

    std::string caption(int panel, int control) {
        std::string text;
        ui::GetCtrlAttribute(panel, control, ui::Attr::Caption, &text);
        return text;
    }
    std::vector<std::string> tableLabels() {
        std::vector<std::string> labels;
        for (int column = 1; column <= 8; ++column) {
            labels.push_back(ui::GetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, column));
        }
        return labels;
    }

    ScratchDir dir;
    PopupCapture popups;
};

}  // namespace

TEST_F(DialogTextsTest, EachWindowReportsItsOwnFailures) {
    struct Case {
        const char* name;
        std::function<void()> open;
        const char* fileError;
        const char* sectionsError;
        const char* itemsError;
    };
    const Case cases[] = {
        {"serial port", localCommSetWindow, "ERROR 616: Error reading ini file !",
         "ERROR 618: Error reading ini sections !", "ERROR 617: Error reading [General] items !"},
        {"logger settings", [] { applyLoggerSetTexts(0); }, "ERROR 628: Error reading ini file !",
         "ERROR 630: Error reading ini sections !", "ERROR 629: Error reading [General] items !"},
        {"data table", localTableWindow, "ERROR 619: Error reading ini file !",
         "ERROR 621: Error reading ini sections !", "ERROR 620: Error reading [TableWindows] items !"},
    };
    const std::string title = local.localIniPath + " | ";
    for (const Case& c : cases) {
        const std::pair<std::string, const char*> files[] = {
            {dir.file("missing.lng"), c.fileError},
            {dir.write("nosections.lng", "; empty\n"), c.sectionsError},
            {dir.write("nosection.lng", "[MainWindow]\nMainTitle = x\n[CommSetWindow]\n[TableWindow]\n[LoggerSetWindow]\n"),
             c.itemsError},
        };
        for (const auto& [path, message] : files) {
            local.languageFilePath = path;
            ui::ClearPopupLog();
            c.open();
            EXPECT_EQ(popups.messages(), std::vector<std::string>{title + message}) << c.name;
        }
    }
}

TEST_F(DialogTextsTest, SerialPortDialogTakesItsTextsEachTimeItOpens) {
    linkState.portPanel = ui::LoadPanel(0, layout::PANEL_PORT);
    ASSERT_GT(linkState.portPanel, 0);
    const int panel = linkState.portPanel;
    const std::string layoutStopBits = caption(panel, layout::PORT_STOP_BITS);
    localCommSetWindow();
    EXPECT_TRUE(popups.messages().empty());
    EXPECT_EQ(ui::GetPanelTitle(panel), "Port settings");
    std::string heading;
    ui::GetCtrlVal(panel, layout::PORT_HEADING, &heading);
    EXPECT_EQ(heading, "Serial line");
    EXPECT_EQ(caption(panel, layout::PORT_NUMBER), "Port number");
    EXPECT_EQ(caption(panel, layout::PORT_BAUD_RATE), "Speed");
    EXPECT_EQ(caption(panel, layout::PORT_DATA_BITS), "Bits");
    EXPECT_EQ(caption(panel, layout::PORT_PARITY), "Check");
    EXPECT_EQ(caption(panel, layout::PORT_STOP_BITS), layoutStopBits);
    EXPECT_EQ(caption(panel, layout::PORT_OK), "Accept");
    EXPECT_EQ(caption(panel, layout::PORT_CANCEL), "Drop");

    // An edited file shows at the next opening; a file moved away leaves the layout's texts.
    ui::DiscardPanel(panel);
    linkState.portPanel = ui::LoadPanel(0, layout::PANEL_PORT);
    const std::string layoutPort = caption(linkState.portPanel, layout::PORT_NUMBER);
    dir.write("lang.lng", "[CommSetWindow]\nPortNo = Line\n");
    localCommSetWindow();
    EXPECT_EQ(caption(linkState.portPanel, layout::PORT_NUMBER), "Line");
    ui::DiscardPanel(linkState.portPanel);
    linkState.portPanel = ui::LoadPanel(0, layout::PANEL_PORT);
    std::filesystem::remove(local.languageFilePath);
    localCommSetWindow();
    EXPECT_EQ(popups.messages().back(), local.localIniPath + " | ERROR 616: Error reading ini file !");
    EXPECT_EQ(caption(linkState.portPanel, layout::PORT_NUMBER), layoutPort);
}

TEST_F(DialogTextsTest, TableColumnsFollowTheDeviceType) {
    app.tablePanel = ui::LoadPanel(0, layout::PANEL_TABLE);
    ASSERT_GT(app.tablePanel, 0);
    ui::SetTableVisibleColumns(app.tablePanel, layout::TABLE_DATA, 8);
    struct Case {
        int deviceType;
        std::vector<std::string> labels;  // columns 4 to 8
    };
    const Case cases[] = {
        {0, {"S1", "S2"}},
        {2, {"S1", "S2"}},
        {4, {"S1", "S2", "S3"}},
        {5, {"", "S1", "S2"}},
        {7, {"S3", "S5", "S1", "S2", "S7"}},
        {8, {"S1", "S2", "S1"}},
        {9, {"S11", "S12"}},
        {10, {"S3", "S5", "S1", "S2", "S7"}},
        {11, {"First", "Second", "Third"}},
    };
    for (const Case& c : cases) {
        for (int column = 1; column <= 8; ++column) {
            ui::SetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, column, "old");
        }
        linkState.deviceType = static_cast<uint8_t>(c.deviceType);
        localTableWindow();
        std::vector<std::string> expected = {"Nr", "Day", "Clock"};
        expected.insert(expected.end(), c.labels.begin(), c.labels.end());
        expected.resize(8, "old");
        EXPECT_EQ(tableLabels(), expected) << "device type " << c.deviceType;
    }
    EXPECT_TRUE(popups.messages().empty());
    EXPECT_EQ(ui::GetPanelTitle(app.tablePanel), "Records table");
    EXPECT_EQ(caption(app.tablePanel, layout::TABLE_DATA), "All records");
}
