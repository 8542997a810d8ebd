/*
 * Checks how the serial port, logger settings and data table windows take titles, captions, column
 * labels and tooltips from a language file, and which pop-up appears when that file cannot be
 * used. The fixture writes a small language file into a scratch directory, points the global
 * settings at it and stores a few texts; the tests then call a window's local function and read
 * the outcome back through ui or the captured pop-ups. Settings, link state, panel handles and
 * stored texts are global, so they are reset around each test.
 */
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
#include "platform/Ini.h"
#include "platform/Table.h"
#include "platform/Ui.h"
#include "tests/support/Languages.h"

using localtest::PopupCapture;
using localtest::ScratchDir;

namespace {

// The captions of OK and Cancel are not in here, as they come from stored texts. Of the device
// types tested, type 11 alone takes Col4 to Col6; the others name their value columns by channel.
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
            // key[7] is the digit after "Sensor-", so Sensor-5 is stored as S5, which keeps the
            // expected labels easy to trace to their key.
            setUiText(key, std::string("S") + key[7]);
        }
    }
    // Runs after a failed ASSERT as well, so a panel left open is discarded here. A handle of 0
    // means none is open, and a test that discards its own panel has to zero the handle or load a
    // new one.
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
    // Columns count from 1: three for number, date and time, then up to five for channels.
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
        {"serial port", [] { localCommSetWindow(linkState.portPanel); },
         "ERROR 616: Error reading ini file !", "ERROR 618: Error reading ini sections !",
         "ERROR 617: Error reading [General] items !"},
        {"logger settings", [] { localLoggerSetWindow(0, linkState.deviceType, hasAlarmStart()); },
         "ERROR 628: Error reading ini file !", "ERROR 630: Error reading ini sections !",
         "ERROR 629: Error reading [General] items !"},
        {"data table", [] { localTableWindow(app.tablePanel, linkState.deviceType, false); },
         "ERROR 619: Error reading ini file !", "ERROR 621: Error reading ini sections !",
         "ERROR 620: Error reading [TableWindows] items !"},
    };
    const std::string title = local.localIniPath + " | ";
    for (const Case& c : cases) {
        // One file per way to fail: none at the path, one without any section, and one in which
        // the window's own section is present but empty. The list is built inside the loop because
        // the expected messages differ by window.
        const std::pair<std::string, const char*> files[] = {
            {dir.file("missing.lng"), c.fileError},
            {dir.write("nosections.lng", "; empty\n"), c.sectionsError},
            {dir.write("nosection.lng",
                       "[MainWindow]\nMainTitle = x\n[CommSetWindow]\n[TableWindow]\n[LoggerSetWindow]\n"),
             c.itemsError},
        };
        for (const auto& [path, message] : files) {
            local.languageFilePath = path;
            ui::ClearPopupLog();
            c.open();
            // Comparing the whole list also proves that no second pop-up followed the first.
            EXPECT_EQ(popups.messages(), std::vector<std::string>{title + message}) << c.name;
        }
    }
}

TEST_F(DialogTextsTest, SerialPortDialogTakesItsTextsEachTimeItOpens) {
    linkState.portPanel = ui::LoadPanel(0, layout::PANEL_PORT);
    ASSERT_GT(linkState.portPanel, 0);
    const int panel = linkState.portPanel;
    // Taken before the texts are applied: the language file has no StopBits, so the control must
    // still show this afterwards.
    const std::string layoutStopBits = caption(panel, layout::PORT_STOP_BITS);
    localCommSetWindow(linkState.portPanel);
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
    // These two come from the texts CMDOk and CMDCancel that SetUp stored, not from the file.
    EXPECT_EQ(caption(panel, layout::PORT_OK), "Accept");
    EXPECT_EQ(caption(panel, layout::PORT_CANCEL), "Drop");

    // An edited file shows at the next opening; a file moved away leaves the layout's texts.
    ui::DiscardPanel(panel);
    linkState.portPanel = ui::LoadPanel(0, layout::PANEL_PORT);
    // A newly loaded panel shows the layout's captions again; this one is kept to compare with
    // once the file is gone.
    const std::string layoutPort = caption(linkState.portPanel, layout::PORT_NUMBER);
    // Written under the same name, so languageFilePath still points at it.
    dir.write("lang.lng", "[CommSetWindow]\nPortNo = Line\n");
    localCommSetWindow(linkState.portPanel);
    EXPECT_EQ(caption(linkState.portPanel, layout::PORT_NUMBER), "Line");
    ui::DiscardPanel(linkState.portPanel);
    linkState.portPanel = ui::LoadPanel(0, layout::PANEL_PORT);
    std::filesystem::remove(local.languageFilePath);
    localCommSetWindow(linkState.portPanel);
    EXPECT_EQ(popups.messages().back(), local.localIniPath + " | ERROR 616: Error reading ini file !");
    EXPECT_EQ(caption(linkState.portPanel, layout::PORT_NUMBER), layoutPort);
}

// Value columns carry their channel's name and unit; type 8's two probes are told apart.
TEST_F(DialogTextsTest, TableColumnsFollowTheDeviceType) {
    app.tablePanel = ui::LoadPanel(0, layout::PANEL_TABLE);
    ASSERT_GT(app.tablePanel, 0);
    ui::SetTableVisibleColumns(app.tablePanel, layout::TABLE_DATA, 8);
    struct Case {
        int deviceType;
        bool imperial;
        std::vector<std::string> labels;  // columns 4 to 8
    };
    // Labels join name and unit, the unit following the imperial flag: S1 (°C) or S1 (°F). Type
    // 5's first channel has neither name nor unit, so its label is set to empty text.
    const Case cases[] = {
        {0, false, {"S1 (°C)", "S2 (%RH)"}},
        {1, true, {"S1 (°F)"}},
        {2, false, {"S1 (°C)", "S2 (%RH)"}},
        {4, false, {"S1 (°C)", "S2 (%RH)", "S3 (ppm)"}},
        {5, true, {"", "S1 (°F)", "S2 (%RH)"}},
        {7, true, {"S3 (ppm)", "S5 (m/s)", "S1 (°F)", "S2 (%RH)", "S7 (hPa)"}},
        {8, false, {"S1 1 (°C)", "S2 (%RH)", "S1 2 (°C)"}},
        {9, true, {"S1 1 (°F)", "S1 2 (°F)"}},
        {10, false, {"S3 (ppm)", "S5 (m/s)", "S1 (°C)", "S2 (%RH)", "S7 (hPa)"}},
        {11, false, {"First", "Second", "Third"}},
    };
    for (const Case& c : cases) {
        // A marker in all eight columns tells a column set to an empty label from one that was
        // never written.
        for (int column = 1; column <= 8; ++column) {
            ui::SetTableColumnLabel(app.tablePanel, layout::TABLE_DATA, column, "old");
        }
        linkState.deviceType = static_cast<uint8_t>(c.deviceType);
        localTableWindow(app.tablePanel, linkState.deviceType, c.imperial);
        std::vector<std::string> expected = {"Nr", "Day", "Clock"};
        expected.insert(expected.end(), c.labels.begin(), c.labels.end());
        // Columns past the type's channels must keep the marker: type 1 expects Nr, Day, Clock, S1
        // (°F) and then old four times.
        expected.resize(8, "old");
        EXPECT_EQ(tableLabels(), expected) << "device type " << c.deviceType;
    }
    EXPECT_TRUE(popups.messages().empty());
    EXPECT_EQ(ui::GetPanelTitle(app.tablePanel), "Records table");
    EXPECT_EQ(caption(app.tablePanel, layout::TABLE_DATA), "All records");
}

// The serial dialog's controls and the logger settings' OK and Cancel buttons say what they do,
// in every shipped language (translated, not the English words), with the key that presses them.
TEST_F(DialogTextsTest, DialogButtonsAndPortSettingsExplainThemselvesInEachLanguage) {
    using namespace layout;
    // Used as an index into panels below, so the order here and there must agree.
    enum Page { Port, Clock, Logging };
    struct Tip {
        Page page;
        int control;
        const char* section;
        const char* key;
        const char* shortcut;
    };
    const Tip tips[] = {
        {Port, PORT_NUMBER, "CommSetWindow", "TIPPortNo", nullptr},
        {Port, PORT_BAUD_RATE, "CommSetWindow", "TIPBaudRate", nullptr},
        {Port, PORT_DATA_BITS, "CommSetWindow", "TIPDataBits", nullptr},
        {Port, PORT_PARITY, "CommSetWindow", "TIPParity", nullptr},
        {Port, PORT_STOP_BITS, "CommSetWindow", "TIPStopBits", nullptr},
        {Port, PORT_OK, "CommSetWindow", "TIPPortOk", "Enter"},
        {Port, PORT_CANCEL, "CommSetWindow", "TIPPortCancel", "Esc"},
        {Clock, CLOCK_OK, "LoggerSetWindow", "TIPClockOk", "Enter"},
        {Clock, CLOCK_CANCEL, "LoggerSetWindow", "TIPClockCancel", nullptr},
        {Clock, SLEEP_OK, "LoggerSetWindow", "TIPSleepOk", "Enter"},
        {Clock, ID_OK, "LoggerSetWindow", "TIPIdOk", "Enter"},
        {Clock, ID_CANCEL, "LoggerSetWindow", "TIPIdCancel", nullptr},
        {Logging, LOGGING_OK, "LoggerSetWindow", "TIPLogOk", "Enter"},
        {Logging, LOGGING_CANCEL, "LoggerSetWindow", "TIPLogCancel", "Esc"},
    };
    const std::string langDir = std::string(MELTRIX_SOURCE_DIR) + "/lang/";
    ini::IniFile english;
    ASSERT_TRUE(english.readFromFile(langDir + "english.lng"));
    for (const char* name : shippedLanguages()) {
        SCOPED_TRACE(name);
        ini::IniFile file;
        ASSERT_TRUE(file.readFromFile(langDir + name));
        local.languageFilePath = langDir + name;
        linkState.portPanel = ui::LoadPanel(0, PANEL_PORT);
        const int logger = ui::LoadPanel(0, PANEL_LOGGER_SET);
        ASSERT_GT(logger, 0);
        localCommSetWindow(linkState.portPanel);
        localLoggerSetWindow(logger, linkState.deviceType, false);
        // The logger dialog's controls sit on tab pages with handles of their own: page 0 holds
        // the clock, sleep and ID buttons, page 2 the logging ones.
        int clockPage = 0;
        int loggingPage = 0;
        ui::GetPanelHandleFromTabPage(logger, LOGGER_SET_TABS, 0, &clockPage);
        ui::GetPanelHandleFromTabPage(logger, LOGGER_SET_TABS, 2, &loggingPage);
        const int panels[] = {linkState.portPanel, clockPage, loggingPage};
        for (const Tip& t : tips) {
            SCOPED_TRACE(t.key);
            const std::string* text = file.rawValue(t.section, t.key);
            ASSERT_NE(text, nullptr);
            ASSERT_FALSE(text->empty());
            // English is left out, as its texts would be compared with themselves.
            if (std::string(name) != "english.lng") {
                EXPECT_NE(*text, *english.rawValue(t.section, t.key));
            }
            // With a shortcut the tip ends in the key, as in "text (Enter)"; a nullptr shortcut
            // means the text stands alone.
            const std::string expected = t.shortcut ? *text + " (" + t.shortcut + ")" : *text;
            EXPECT_EQ(ui::GetCtrlToolTip(panels[t.page], t.control), expected);
        }
        // This handle is in a local variable that TearDown does not know, so the panel is
        // discarded here.
        ui::DiscardPanel(logger);
        ui::DiscardPanel(linkState.portPanel);
        // Zeroed so that TearDown does not discard the panel a second time.
        linkState.portPanel = 0;
    }
    EXPECT_TRUE(popups.messages().empty());
}
