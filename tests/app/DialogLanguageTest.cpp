// Every window and pop-up in the user's language, Qt's own dialogs included: the about box, a
// message, the open and save dialogs, the input prompt and the print dialog show no English word
// in German, French and Spanish. With MELTRIX_SCREENSHOT_DIR set, each window and dialog is also
// saved there as <language>-<window>.png, for a person to look at (run under xvfb-run with
// QT_QPA_PLATFORM=xcb to see them as on a desktop).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Vrel.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "output/Print.h"
#include "output/Table.h"
#include "platform/QtAccess.h"
#include "platform/Translations.h"
#include "platform/Ui.h"
#include "settings/LoggerSettings.h"
#include "settings/PortDialog.h"
#include "tests/support/Languages.h"
#include "tests/support/MainWindows.h"

namespace {

// Qt's English words on its dialogs' buttons and labels.
// (Mnemonics are taken out before comparing.)
// clang-format off
const std::set<std::string> kQtEnglish = {
    "Cancel", "Open", "Save", "Print", "Close", "Yes", "No", "Apply", "Help", "Options", "Properties",
    "Show Details...", "Look in:", "File name:", "Files of type:", "Printer", "Copies", "Discard",
    "Detail View", "List View", "Back", "Forward", "Parent Directory", "Create New Folder"};
// clang-format on

std::string plain(QString text) {
    text.remove(QLatin1Char('&'));
    return text.trimmed().toStdString();
}

std::string screenshotDir() {
    const char* dir = std::getenv("MELTRIX_SCREENSHOT_DIR");
    return dir ? dir : "";
}

class DialogLanguage : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(resetProgramWithMainWindows());
        local.localIniPath = "local.ini";
        localMainWindowFrom(std::string(MELTRIX_SOURCE_DIR) + "/lang/" + GetParam(), app.monitorPanel,
                            app.menuBar);
        language_ = std::string(GetParam()).substr(0, 2);
        fillType7Store();
        updatePanelMonitor();
        updateMonitorChart();
        ui::SetPopupResponder({});  // the real dialogs
    }
    void TearDown() override {
        closeDialogWindows();
        ui::HidePanel(app.monitorPanel);
        ui::ResetToolkitTranslations();
    }

    static void fillType7Store() {
        linkState.deviceType = 7;
        linkState.sampleInterval = 300;
        getDeviceAttributes();
        store.logChannelMask = 0x1F;
        clearLoggedData();
        constexpr int32_t n = 400;
        for (int32_t i = 0; i < n; ++i) {
            store.recordTimes[i] = static_cast<uint32_t>(500000000 + 300 * i);
            const double t = i / 40.0;
            const double values[5] = {420 + 60 * std::sin(t), 1.5 + std::sin(t * 1.7), 21 + 3 * std::cos(t),
                                      45 + 10 * std::sin(t * 0.6), 1.013 + 0.004 * std::cos(t * 0.3)};
            for (int channel = 0; channel < 5; ++channel) store.channelData[channel][i] = values[channel];
        }
        store.recordCount = n;
        store.valueCount = 5 * n;
    }

    void save(QWidget* window, const std::string& name) {
        const std::string dir = screenshotDir();
        if (dir.empty() || !window) return;
        window->grab().save(QString::fromStdString(dir + "/" + language_ + "-" + name + ".png"));
    }

    void savePanel(int panel, const std::string& name) {
        QWidget* w = ui::qt::panelWidget(panel);
        ASSERT_NE(w, nullptr);
        ui::ProcessEventsFor(100);
        save(w->window(), name);
    }

    // Opens a modal dialog through `open`, reads its words, saves it and closes it.
    std::vector<std::string> wordsOfModal(const std::string& name, const std::function<void()>& open) {
        // Shared with the timer, which may outlive this call when no dialog ever shows.
        struct Look {
            std::vector<std::string> words;
            bool seen = false;
            bool over = false;
        };
        auto look = std::make_shared<Look>();
        auto grabber = std::make_shared<std::function<void()>>();
        *grabber = [this, look, name, weak = std::weak_ptr<std::function<void()>>(grabber)]() {
            if (look->over) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                if (auto again = weak.lock()) ui::CallLater(20, *again);
                return;
            }
            look->seen = true;
            look->words.push_back(plain(modal->windowTitle()));
            for (QAbstractButton* b : modal->findChildren<QAbstractButton*>()) {
                if (b->isVisibleTo(modal)) look->words.push_back(plain(b->text()));
            }
            for (QLabel* l : modal->findChildren<QLabel*>()) {
                if (l->isVisibleTo(modal)) look->words.push_back(plain(l->text()));
            }
            save(modal, name);
            modal->close();
        };
        ui::CallLater(50, *grabber);
        open();
        look->over = true;
        EXPECT_TRUE(look->seen) << name;
        return look->words;
    }

    // The program's own windows, for the eye (ScreenFit checks that they fit).
    void saveOwnWindows() {
        if (screenshotDir().empty()) return;
        cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        savePanel(app.tablePanel, "table");
        ui::HidePanel(app.tablePanel);
        cSettingCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        savePanel(linkState.portPanel, "port");
        cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        QWidget* settings = ui::qt::panelWidget(loggerSettings.panel);
        ASSERT_NE(settings, nullptr);
        auto* tabs = settings->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            savePanel(loggerSettings.panel, "settings-" + std::to_string(page + 1));
        }
    }

    std::string language_;
};

TEST_P(DialogLanguage, QtsOwnDialogsShowNoEnglishWord) {
    ui::DisplayPanel(app.monitorPanel);
    savePanel(app.monitorPanel, "main");
    saveOwnWindows();

    struct Modal {
        const char* name;
        std::function<void()> open;
    };
    std::string ignored;
    const Modal modals[] = {
        {"about", [] { MMenuAboutCallBack(app.menuBar, 0, nullptr, app.monitorPanel); }},
        {"open", [&] { ui::FileSelectPopup("/tmp", "*.csv", "", "-", false, &ignored); }},
        {"save", [&] { ui::FileSelectPopup("/tmp", "*.csv", "", "-", true, &ignored, "T7.csv"); }},
        {"prompt", [&] { ui::PromptPopup("Range", "1-400", 20, &ignored); }},
        {"print", [] { cPrintGraphCallBack(app.monitorPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0); }},
    };
    bool cancelSeen = false;
    for (const Modal& m : modals) {
        SCOPED_TRACE(m.name);
        for (const std::string& word : wordsOfModal(m.name, m.open)) {
            cancelSeen = cancelSeen || word == "Cancel";
            if (language_ != "en") {
                EXPECT_EQ(kQtEnglish.count(word), 0u) << word;
            }
        }
    }
    // The check sees the words it looks for: English shows them.
    EXPECT_EQ(cancelSeen, language_ == "en");
}

INSTANTIATE_TEST_SUITE_P(ShippedLanguages, DialogLanguage, ::testing::ValuesIn(shippedLanguages()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).size() - 4);
                         });

}  // namespace
