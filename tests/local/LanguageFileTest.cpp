/*
 * Checks the way from local.ini and a language file to the texts on the screen: pop-ups on
 * failure, cutting to length, menus and captions, and the words of Qt's own dialogs. Some tests
 * hold the shipped files to the key table kLanguageKeys; others write small files into a scratch
 * directory and load those. Loading puts texts into the window and keeps many of them for uiText,
 * while textOr falls back to English. Settings, stored texts and Qt translations are global, so
 * TearDown resets them; a test that loads a panel discards it and zeroes the handles itself.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LocalTestSupport.h"
#include "app/Vrel.h"
#include "layout/Layout.h"
#include "local/LanguageKeys.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "platform/Ini.h"
#include "platform/Translations.h"
#include "platform/Ui.h"
#include "tests/support/Languages.h"

using localtest::PopupCapture;
using localtest::ScratchDir;

namespace {

const std::string kLangDir = std::string(MELTRIX_SOURCE_DIR) + "/lang/";

// Every language file shipped, whatever its name.
std::vector<std::string> shippedLanguageFiles() {
    std::vector<std::string> names;
    // Reads the folder itself, so a newly added language file is checked without a change here;
    // the extension test leaves local.ini out. Directory entries come in no set order.
    for (const auto& entry : std::filesystem::directory_iterator(kLangDir)) {
        if (entry.path().extension() == ".lng") names.push_back(entry.path().filename().string());
    }
    return names;
}

// Walks the text one character at a time by byte pattern: the lead byte gives the length, and the
// bytes after it must be continuation bytes (10xxxxxx). C3 A4 passes as one two-byte character; a
// Latin-1 E4 followed by "nd" claims three bytes and fails on the n. Empty text passes.
bool validUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The shifts compare the top bits: C3 >> 5 is 6, so two bytes. A continuation byte in lead
        // position, such as A4, matches no pattern and gets 0.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // Has to come before the inner loop, which would read past the end of a text that stops in
        // mid-character. A length of 0 must leave here too, as i would never move on.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

class LanguageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        local = LocalSettings{};
        localInit();
        clearUiTexts();
    }
    void TearDown() override {
        local = LocalSettings{};
        clearUiTexts();
        // Loading a language file also switches Qt's own translations, so they are put back for
        // the next test.
        ui::ResetToolkitTranslations();
    }

    // Loads the language file text and returns the pop-ups it caused.
    std::vector<std::string> load(const std::string& text) {
        ui::ClearPopupLog();
        // Pop-up titles start with this path, so kTitle has to name the same one.
        local.localIniPath = "/etc/meltrix/local.ini";
        localMainWindowFrom(dir.write("lang.lng", text), app.monitorPanel, app.menuBar);
        return popups.messages();
    }

    ScratchDir dir;
    PopupCapture popups;
};

const std::string kTitle = "/etc/meltrix/local.ini | ";
// 611 is shown once for each of four sections without items and 602 for the fifth, so a file with
// none of the five gives 611 four times and then 602.
const std::string k611 = kTitle + "ERROR 611: Error reading [General] items !";
const std::string k602 = kTitle + "ERROR 602: Error reading [General] items !";

}  // namespace

TEST_F(LanguageFileTest, ShippedLanguageFilesHaveEveryKeyWithinItsLength) {
    const std::vector<std::string> names = shippedLanguageFiles();
    // Without a minimum, an empty folder would let the loop pass with nothing checked.
    ASSERT_GE(names.size(), 4u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = kLangDir + name;
        // local.ini keeps 19 characters of the name.
        EXPECT_LE(countCharacters(name), 19u);
        ASSERT_TRUE(validUtf8(localtest::readWhole(path)));
        ini::IniFile file;
        ASSERT_TRUE(file.readFromFile(path));
        for (const LanguageKey& entry : kLanguageKeys) {
            const std::string* value = file.rawValue(entry.section, entry.key);
            ASSERT_NE(value, nullptr) << entry.section << " / " << entry.key;
            EXPECT_FALSE(value->empty()) << entry.key;
            // The capacity counts characters, not bytes; a longer text would be cut when it is
            // stored.
            EXPECT_LE(countCharacters(*value), entry.capacity) << entry.key << " = " << *value;
        }
        // Nothing in the file that the program would not read (a misspelt key reads as missing).
        for (const ini::IniFile::Section& section : file.sections()) {
            for (const ini::IniFile::Item& item : section.items) {
                // The reverse of the loop above: section and key must both match one table entry
                // in exact spelling, although loading itself ignores case.
                bool known = false;
                for (const LanguageKey& entry : kLanguageKeys) {
                    known = known || (entry.section == section.name && entry.key == item.name);
                }
                EXPECT_TRUE(known) << section.name << " / " << item.name;
            }
        }

        local.localIniPath = "local.ini";
        localMainWindowFrom(path, app.monitorPanel, app.menuBar);
        EXPECT_TRUE(popups.messages().empty());
        EXPECT_EQ(uiText("MSG3"), *file.rawValue("Message", "MSG3"));
        // The pressure axis of type 7 appends its unit letters straight to this name.
        EXPECT_EQ(uiText("Sensor-7").substr(uiText("Sensor-7").size() - 2), "\xC2\xA0");
    }
}

TEST_F(LanguageFileTest, ShippedLocalIniNamesTheEnglishFileBesideIt) {
    // Has to run first: localMainWindow further down takes the file name found here and looks for
    // it beside local.ini.
    localizedFrom(kLangDir + "local.ini");
    EXPECT_EQ(local.languageFileName, "english.lng");
    EXPECT_EQ(local.dateFormat, 2);
    EXPECT_EQ(local.defaultUnit, 0);
    EXPECT_EQ(local.fileOpenPath, "");
    localMainWindow(app.monitorPanel, app.menuBar);
    EXPECT_EQ(std::filesystem::path(local.languageFilePath), std::filesystem::path(kLangDir + "english.lng"));
    EXPECT_TRUE(popups.messages().empty());
    EXPECT_EQ(uiText("CMDStart"), "Start");

    // The build folder carries the same files next to the program.
    std::vector<std::string> names = shippedLanguageFiles();
    names.push_back("local.ini");
    for (const std::string& name : names) {
        EXPECT_EQ(localtest::readWhole(std::string(MELTRIX_BINARY_DIR) + "/" + name),
                  localtest::readWhole(kLangDir + name))
            << name;
    }
}

// A language file without a key still shows the English words, taken from english.lng as built.
TEST_F(LanguageFileTest, MissingTextsFallBackToEnglishLng) {
    ini::IniFile english;
    ASSERT_TRUE(english.readFromFile(kLangDir + "english.lng"));
    // With nothing stored, textOr has to answer from the built-in English, so it must agree with
    // englishText for each key.
    clearUiTexts();
    for (const auto& section : english.sections()) {
        for (const auto& item : section.items) {
            EXPECT_EQ(englishText(item.name), item.value) << item.name;
            EXPECT_EQ(textOr(item.name), item.value) << item.name;
        }
    }
    setUiText("CMDStart", "Los");
    EXPECT_EQ(textOr("CMDStart"), "Los");

    // static lets the lambda use the list without capturing it, and keeps the list alive should
    // the handler be called later.
    static std::vector<std::string> unknown;
    setUnknownTextKeyHandler([](std::string_view key) { unknown.emplace_back(key); });
    EXPECT_EQ(textOr("NoSuchKey"), "");
    // Set before the check below, so that from here on an unknown key fails the running test.
    setUnknownTextKeyHandler(
        [](std::string_view key) { ADD_FAILURE() << "no English text for key " << key; });
    EXPECT_EQ(unknown, std::vector<std::string>{"NoSuchKey"});
}

TEST_F(LanguageFileTest, FailuresShowTheirPopups) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> expected;
    };
    // Items ahead of the first section header do not make a section, hence 612. In the last case
    // two of the five sections have items, which takes away two of the four 611s.
    const Case cases[] = {
        {"no sections", "; nothing\nMSG1 = x\n", {kTitle + "ERROR 612: Error reading ini sections !"}},
        {"other sections only", "[General]\na = 1\n[Sensors]\nb = 2\n", {k611, k611, k611, k611, k602}},
        {"empty sections",
         "[MainWindow]\n[Commands]\n[Message]\n[Others]\n[Sensor Name]\n",
         {k611, k611, k611, k611, k602}},
        {"main window and messages only",
         "[MainWindow]\nCMDStart = Go on\n[Message]\nMSG3 = Done\n",
         {k611, k611, k602}},
    };
    for (const Case& c : cases) {
        // Cleared per case, so the uiText checks after the loop see the last file's texts alone.
        clearUiTexts();
        EXPECT_EQ(load(c.text), c.expected) << c.name;
    }
    EXPECT_EQ(uiText("CMDStart"), "Go on");
    EXPECT_EQ(uiText("MSG3"), "Done");
    EXPECT_EQ(uiText("CMDOk"), "");

    ui::ClearPopupLog();
    localMainWindowFrom(dir.file("missing.lng"), app.monitorPanel, app.menuBar);
    EXPECT_EQ(popups.messages(), std::vector<std::string>{kTitle + "ERROR 610: Error reading ini file !"});

    // No language file named in local.ini.
    localizedFrom(dir.write("local.ini", "[General]\nDate Format = Y-M-D\n"));
    // Cleared after localizedFrom, so that the list below holds nothing but what loading the main
    // window's texts reports.
    ui::ClearPopupLog();
    localMainWindow(app.monitorPanel, app.menuBar);
    EXPECT_EQ(popups.messages(),
              std::vector<std::string>{local.localIniPath + " | ERROR 610: Error reading ini file !"});
}

TEST_F(LanguageFileTest, NamesIgnoreCaseAndTextsAreCutToTheirLength) {
    const std::string message79(79, 'x');
    // Sixteen umlauts are 32 bytes. A cut at 15 characters leaves 30 bytes, as expected below; a
    // cut at 15 bytes would split the eighth umlaut in half.
    const std::string umlauts16 = [] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "\xC3\xA4";  // ä
        return s;
    }();
    // Section and key names differ in case from the program's own. MSG3 fits its 79 characters
    // exactly, while MSG4 has 81 and loses the yz. All five sections have an item, so no pop-up is
    // due.
    EXPECT_EQ(load("[mainwindow]\ncmdstop = " + umlauts16 + "\n[MESSAGE]\nmsg3 = " + message79 +
                   "\nmsg4 = " + message79 +
                   "yz\n[commands]\ncmdok = Fine\n[Others]\nRecords = records\n"
                   "[sensor name]\nSENSOR-1 = Temperature\n"),
              std::vector<std::string>{});
    EXPECT_EQ(uiText("MSG3"), message79);
    EXPECT_EQ(uiText("MSG4"), message79);
    EXPECT_EQ(uiText("cmdStop"), umlauts16.substr(0, 30));
    EXPECT_EQ(uiText("CMDOk"), "Fine");
    EXPECT_EQ(uiText("Sensor-1"), "Temperature");
    EXPECT_EQ(uiText("Sensor-2"), "");  // missing from a section that has other keys
    EXPECT_EQ(uiText("msg3"), "");      // code names texts exactly
}

// The first three texts are longer than their place: 100 characters are cut to 79 for a message,
// 20 to 15 for a command and 40 to 29 for a sensor name. The blank sensor name and an unknown key
// are not stored at all, and reading them gives empty text.
TEST_F(LanguageFileTest, StoredTextsKeepTheirCapacities) {
    setUiText("MSG1", std::string(100, 'm'));
    setUiText("CMDOk", std::string(20, 'o'));
    setUiText("Sensor-7", std::string(40, 's'));
    setUiText("blankSensorName", "never");
    setUiText("NoSuchKey", "ignored");
    EXPECT_EQ(uiText("MSG1"), std::string(79, 'm'));
    EXPECT_EQ(uiText("CMDOk"), std::string(15, 'o'));
    EXPECT_EQ(uiText("Sensor-7"), std::string(29, 's'));
    EXPECT_EQ(uiText("blankSensorName"), "");
    EXPECT_EQ(uiText("NoSuchKey"), "");
    EXPECT_EQ(uiText("MainTitle"), "");  // applied, never stored
    clearUiTexts();
    EXPECT_EQ(uiText("MSG1"), "");
}

TEST_F(LanguageFileTest, MainWindowTextsGoToTheWindow) {
    app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
    ASSERT_GT(app.monitorPanel, 0);
    app.menuBar = ui::LoadMenuBar(app.monitorPanel, layout::MENUBAR_MAIN);
    ASSERT_GT(app.menuBar, 0);
    // Read before loading: the file below has no MenuTable entry, so this item must keep the
    // layout's name.
    std::string tableItem = ui::GetMenuItemName(app.menuBar, layout::MENU_DATA_TABLE);

    EXPECT_TRUE(load("[MainWindow]\nMainTitle = Lab monitor\nMenu11 = Open file\nMenu43 = Print rows\n"
                     "Menu51 = About\nCMDGetID = Read ID\nTXTDate = Day\nTXTTime = Clock\nCMDStart = Begin\n"
                     "CMDExit = Quit\n[Commands]\nCMDOk = OK\n[Message]\nMSG1 = m\n[Others]\nFile = f\n"
                     "[Sensor Name]\nSensor-1 = t\n")
                    .empty());
    EXPECT_EQ(ui::GetPanelTitle(app.monitorPanel), "Lab monitor");
    // Each item gets a mnemonic of its own; those that open a dialog say so with an ellipsis.
    EXPECT_EQ(ui::GetMenuItemName(app.menuBar, layout::MENU_OPEN), "&Open file\u2026");
    EXPECT_EQ(ui::GetMenuItemName(app.menuBar, layout::MENU_PRINT_TABLE), "&Print rows\u2026");
    EXPECT_EQ(ui::GetMenuItemName(app.menuBar, layout::MENU_ABOUT), "&About");
    EXPECT_EQ(ui::GetMenuItemName(app.menuBar, layout::MENU_DATA_TABLE), tableItem);
    const std::pair<int, const char*> captions[] = {
        {layout::MONITOR_GET_ID, "Read ID"},     {layout::MONITOR_DATE_DISPLAY, "Day"},
        {layout::MONITOR_TIME_DISPLAY, "Clock"}, {layout::MONITOR_START_BUTTON, "Begin"},
        {layout::MONITOR_EXIT_BUTTON, "Quit"},
    };
    for (const auto& [control, text] : captions) {
        std::string shown;
        ui::GetCtrlAttribute(app.monitorPanel, control, ui::Attr::Caption, &shown);
        EXPECT_EQ(shown, text) << control;
    }
    EXPECT_EQ(uiText("TXTDate"), "Day");

    // A file without tooltips (an older one) leaves the English words, with the shortcut.
    EXPECT_EQ(ui::GetCtrlToolTip(app.monitorPanel, layout::MONITOR_START_BUTTON),
              "Download the records from the logger; stops live monitoring (Ctrl+D)");

    ui::DiscardPanel(app.monitorPanel);
    app.monitorPanel = 0;
    app.menuBar = 0;
}

// Every shipped language names the whole menu: titles and items in its own words, each with a
// mnemonic that no sibling shares, and the tooltips too.
TEST_F(LanguageFileTest, TranslatedMenusHaveTheirOwnWordsAndMnemonics) {
    using namespace layout;
    // Menus and their items, sibling groups as the menu bar has them, with the key of each.
    const std::vector<std::vector<std::pair<int, const char*>>> groups = {
        {{MENU_FILE_MENU, "Menu1"},
         {MENU_LOGGER_MENU, "Menu2"},
         {MENU_SETTINGS_MENU, "Menu3"},
         {MENU_PRINT_MENU, "Menu4"},
         {MENU_HELP_MENU, "Menu5"}},
        {{MENU_OPEN, "Menu11"},
         {MENU_RECENT, "MenuRecent"},
         {MENU_KEPT, "MenuKept"},
         {MENU_SAVE, "Menu12"},
         {MENU_PRINT_PNG, "Menu13"},
         {MENU_EXIT, "Menu14"}},
        {{MENU_DOWNLOAD, "Menu21"}, {MENU_DATA_TABLE, "MenuTable"}},
        {{MENU_COMM_PORT, "Menu31"}, {MENU_LOGGER, "Menu32"}},
        {{MENU_PRINT_GRAPH, "Menu41"}, {MENU_PRINT_WINDOW, "Menu42"}, {MENU_PRINT_TABLE, "Menu43"}},
        {{MENU_ABOUT, "Menu51"}},
    };
    // The language files write these names without an ellipsis; it is added when the texts are
    // loaded.
    const int dialogItems[] = {MENU_OPEN,   MENU_SAVE,        MENU_PRINT_PNG,    MENU_COMM_PORT,
                               MENU_LOGGER, MENU_PRINT_GRAPH, MENU_PRINT_WINDOW, MENU_PRINT_TABLE};
    for (const char* name : shippedLanguages()) {
        SCOPED_TRACE(name);
        // A fresh panel and menu bar for each language, so that a name left over from the previous
        // one cannot pass for a translation.
        app.monitorPanel = ui::LoadPanel(0, PANEL_MONITOR);
        app.menuBar = ui::LoadMenuBar(app.monitorPanel, MENUBAR_MAIN);
        ASSERT_GT(app.menuBar, 0);
        ini::IniFile file;
        ASSERT_TRUE(file.readFromFile(kLangDir + name));
        local.localIniPath = "local.ini";
        localMainWindowFrom(kLangDir + name, app.monitorPanel, app.menuBar);
        for (const auto& group : groups) {
            // Letters taken so far among siblings. It starts empty for each group, because the
            // same mnemonic may serve in different menus.
            std::string mnemonics;
            for (const auto& [item, key] : group) {
                std::string text = ui::GetMenuItemName(app.menuBar, item);
                const std::size_t amp = text.find('&');
                ASSERT_NE(amp, std::string::npos) << text;
                ASSERT_LT(amp + 1, text.size()) << text;
                // Compared in lower case, since O and o would be the same key; the cast to
                // unsigned char keeps tolower from getting a negative value.
                const char letter =
                    static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1])));
                EXPECT_EQ(mnemonics.find(letter), std::string::npos) << text << " repeats a mnemonic";
                mnemonics += letter;
                text.erase(amp, 1);
                // The ellipsis is three bytes in UTF-8. With ampersand and ellipsis gone, "&Open
                // file…" is "Open file" again, as the language file has it.
                if (text.size() > 3 && text.substr(text.size() - 3) == "\u2026") text.resize(text.size() - 3);
                EXPECT_EQ(text, *file.rawValue("MainWindow", key)) << key;
            }
        }
        for (int item : dialogItems) {
            const std::string text = ui::GetMenuItemName(app.menuBar, item);
            EXPECT_EQ(text.substr(text.size() - 3), "\u2026") << text;
        }
        EXPECT_EQ(ui::GetMenuItemName(app.menuBar, MENU_EXIT).find("\u2026"), std::string::npos);
        const std::string tip = ui::GetCtrlToolTip(app.monitorPanel, MONITOR_START_BUTTON);
        if (std::string(name) != "english.lng") {
            EXPECT_EQ(tip.find("Download"), std::string::npos) << tip;
        }
        // The key names in the language of the file too, as Qt names them there.
        const std::string shortcut = ui::GetMenuItemShortcut(app.menuBar, MENU_DOWNLOAD);
        // The tip must quote the shortcut just as the menu shows it, so a German window has Strg+D
        // in both places.
        EXPECT_NE(tip.find("(" + shortcut + ")"), std::string::npos) << tip;
        const std::string language(name);
        EXPECT_EQ(shortcut, language == "deutsch.lng"   ? "Strg+D"
                            : language == "espanol.lng" ? "Control+D"
                                                        : "Ctrl+D");
        ui::DiscardPanel(app.monitorPanel);
        app.monitorPanel = 0;
        app.menuBar = 0;
    }
}

// Qt's own dialogs (message boxes, file and print dialogs) speak the language the file names;
// English again after an English file.
TEST_F(LanguageFileTest, QtsOwnDialogWordsFollowTheLanguageFile) {
    struct Case {
        const char* file;
        const char* code;
        const char* cancel;
        const char* allFiles;
    };
    const Case cases[] = {
        {"deutsch.lng", "de", "Abbrechen", "Alle Dateien (*)"},
        {"francais.lng", "fr", "Annuler", "Tous les fichiers (*)"},
        {"espanol.lng", "es", "Cancelar", "Todos los ficheros (*)"},
        {"english.lng", "", "Cancel", "All Files (*)"},
    };
    PopupCapture popups;
    // Every shipped language has its words here, English last so the next test starts in it.
    for (const char* language : shippedLanguages()) {
        // Fails when a language is shipped without a row in cases, which the loop below would pass
        // over in silence.
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases),
                                [language](const Case& c) { return std::string(c.file) == language; }))
            << language << " has no case";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        app.menuBar = ui::LoadMenuBar(app.monitorPanel, layout::MENUBAR_MAIN);
        local.localIniPath = "local.ini";
        localMainWindowFrom(kLangDir + c.file, app.monitorPanel, app.menuBar);
        EXPECT_EQ(ui::ToolkitTranslationsLanguage(), c.code);
        // Built after the language is loaded, because the box gives its standard buttons their
        // texts when it creates them.
        QMessageBox box(QMessageBox::Question, "t", "m", QMessageBox::Ok | QMessageBox::Cancel);
        ASSERT_NE(box.button(QMessageBox::Cancel), nullptr);
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), c.cancel);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "All Files (*)").toStdString(), c.allFiles);
        ui::DiscardPanel(app.monitorPanel);
        app.monitorPanel = 0;
        app.menuBar = 0;
    }
    EXPECT_TRUE(popups.messages().empty());
}
