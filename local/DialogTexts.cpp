// Texts of the serial port dialog, the logger settings dialog and the data table window, read
// from the language file each time the window opens, so an edited file shows at the next opening.

#include <string>
#include <string_view>

#include "layout/Layout.h"
#include "local/ChannelTexts.h"
#include "local/LanguageKeys.h"
#include "local/Local.h"
#include "local/LocalLoad.h"
#include "model/Models.h"
#include "platform/Ini.h"
#include "platform/Table.h"
#include "platform/Ui.h"

namespace {

// One message for each way a read can fail, in the order the DialogSection constructor tests them:
// unreadable file, file without sections, section without items.
struct DialogErrors {
    const char* file;
    const char* sections;
    const char* items;
};

// One dialog's section of the language file, read afresh; reports its own errors.
class DialogSection {
  public:
    // The tests go from the file down to the section and stop at the first failure, so the user
    // sees at most one message. ok_ starts false and only the last branch sets it.
    DialogSection(std::string_view section, const DialogErrors& errors) : section_(section) {
        if (!file_.readFromFile(local.languageFilePath)) {
            ui::MessagePopup(local.localIniPath, errors.file);
        } else if (file_.numberOfSections() == 0) {
            ui::MessagePopup(local.localIniPath, errors.sections);
        } else if (file_.numberOfItems(section_) == 0) {
            ui::MessagePopup(local.localIniPath, errors.items);
        } else {
            ok_ = true;
        }
    }
    bool ok() const { return ok_; }

    // Hands the key's text to apply; a missing key leaves the window's own text alone.
    template <typename Apply>
    void with(std::string_view key, Apply apply) const {
        // apply runs at most once and before with returns, so the callers' lambdas may capture
        // locals and loop counters by reference.
        if (const std::string* value = file_.rawValue(section_, key)) {
            apply(cutToCharacters(*value, capacityOf(key)));
        }
    }

  private:
    // Section and key must both match, because a key's limit belongs to its section. A key that
    // kLanguageKeys does not list for this section gets the general message limit.
    std::size_t capacityOf(std::string_view key) const {
        for (const LanguageKey& entry : kLanguageKeys) {
            if (entry.section == section_ && entry.key == key) {
                return entry.capacity;
            }
        }
        return kMessageTextCapacity;
    }

    // A view, not a copy: the section name must outlive this object. The callers here pass string
    // literals, which do.
    std::string_view section_;
    ini::IniFile file_;
    bool ok_ = false;
};

// Stored texts that were never loaded leave the window's own text alone.
template <typename Apply>
void withStored(std::string_view key, Apply apply) {
    // Takes the text already held in memory instead of reading the file, and without the cut that
    // DialogSection::with makes. An empty text counts as not loaded.
    const std::string& text = uiText(key);
    if (!text.empty()) {
        apply(text);
    }
}

void caption(int panel, int control, const std::string& text) {
    ui::SetCtrlAttribute(panel, control, ui::Attr::Caption, text);
}

void storedCaption(int panel, int control, std::string_view key) {
    withStored(key, [&](const std::string& text) { caption(panel, control, text); });
}

// The text of a ring entry as the layout has it, for entries whose key is missing.
std::string listItemText(int panel, int control, int index) {
    // Starts empty because the result of GetListItem is not checked. The entry's value is fetched
    // only because the call delivers it together with the text.
    std::string text;
    int value = 0;
    ui::GetListItem(panel, control, index, &text, &value);
    return text;
}

// Start modes beyond the first three exist only on device type 4: firmware 2.0 added the
// mode with value 5, and the timed start (21) is last in either case.
void applyExtraStartModes(const DialogSection& texts, int page, bool firmwareAlarmStart) {
    using namespace layout;
    // Both branches may overwrite or delete entries 3 and 4, so the layout's text for the timed
    // start is saved first. This expects the ring as the layout has it, with the timed start at
    // index 4.
    std::string timedStart = listItemText(page, LOGGING_START_MODE, 4);
    // Key numbers and ring values differ: StartMode5 is the text of the timed start, value 21,
    // while StartMode4 below belongs to the mode with value 5.
    texts.with("StartMode5", [&](const std::string& text) { timedStart = text; });
    int keep = 0;
    if (!firmwareAlarmStart) {
        // Without the firmware's extra mode the timed start moves up to index 3, text and value
        // together, and four entries remain.
        ui::ReplaceListItem(page, LOGGING_START_MODE, 3, timedStart, 21);
        keep = 4;
    } else {
        // Read before entry 3 is replaced, so that a missing StartMode4 key still leaves the
        // layout's own wording in place.
        std::string modeFive = listItemText(page, LOGGING_START_MODE, 3);
        texts.with("StartMode4", [&](const std::string& text) { modeFive = text; });
        ui::ReplaceListItem(page, LOGGING_START_MODE, 3, modeFive, 5);
        ui::ReplaceListItem(page, LOGGING_START_MODE, 4, timedStart, 21);
        keep = 5;
    }
    int count = 0;
    // Cuts off what lies behind the wanted entries: a ring of five with keep 4 loses the one at
    // index 4, and with keep 5 nothing. If the count can't be read, the ring stays as it is.
    if (ui::GetNumListItems(page, LOGGING_START_MODE, &count) == 0 && count > keep) {
        ui::DeleteListItem(page, LOGGING_START_MODE, keep, count - keep);
    }
}

// A tooltip from the section; a button that a key also presses names that key.
void tipWithKey(const DialogSection& texts, std::string_view key, int panel, int control,
                const char* shortcut = nullptr) {
    // The key is named only as part of a text from the file; without that text the control keeps
    // its present tooltip, and no key is added. This names the key but does not bind it.
    texts.with(key, [&](const std::string& text) {
        ui::SetCtrlToolTip(panel, control, shortcut ? text + " (" + ui::KeyText(shortcut) + ")" : text);
    });
}

}  // namespace

void localCommSetWindow(int portPanel) {
    using namespace layout;
    const DialogSection texts(
        "CommSetWindow", {"ERROR 616: Error reading ini file !", "ERROR 618: Error reading ini sections !",
                          "ERROR 617: Error reading [General] items !"});
    // The constructor has already told the user what failed. Leaving here keeps every text of the
    // window as it was.
    if (!texts.ok()) {
        return;
    }
    const int panel = portPanel;
    texts.with("CommSetTitle", [&](const std::string& text) { ui::SetPanelTitle(panel, text); });
    texts.with("CommSectionName",
               [&](const std::string& text) { ui::SetCtrlVal(panel, PORT_HEADING, text); });
    texts.with("PortNo", [&](const std::string& text) { caption(panel, PORT_NUMBER, text); });
    texts.with("BaudRate", [&](const std::string& text) { caption(panel, PORT_BAUD_RATE, text); });
    texts.with("DataBits", [&](const std::string& text) { caption(panel, PORT_DATA_BITS, text); });
    texts.with("Parity", [&](const std::string& text) { caption(panel, PORT_PARITY, text); });
    texts.with("StopBits", [&](const std::string& text) { caption(panel, PORT_STOP_BITS, text); });
    // OK and Cancel come from the loaded texts under keys that the settings dialog uses too, so
    // they do not depend on this section having them.
    storedCaption(panel, PORT_OK, "CMDOk");
    storedCaption(panel, PORT_CANCEL, "CMDCancel");
    // Entry k of the parity ring has the value k.
    constexpr std::string_view kParities[] = {"ParityNone", "ParityOdd", "ParityEven", "ParityMark",
                                              "ParitySpace"};
    // Text and value are replaced together, so i must stay the value as well as the index: entry
    // 2, ParityEven, keeps the value 2. A missing key leaves its entry untouched.
    for (int i = 0; i < 5; ++i) {
        texts.with(kParities[i],
                   [&](const std::string& text) { ui::ReplaceListItem(panel, PORT_PARITY, i, text, i); });
    }
    tipWithKey(texts, "TIPPortNo", panel, PORT_NUMBER);
    tipWithKey(texts, "TIPBaudRate", panel, PORT_BAUD_RATE);
    tipWithKey(texts, "TIPDataBits", panel, PORT_DATA_BITS);
    tipWithKey(texts, "TIPParity", panel, PORT_PARITY);
    tipWithKey(texts, "TIPStopBits", panel, PORT_STOP_BITS);
    tipWithKey(texts, "TIPPortOk", panel, PORT_OK, "Enter");
    tipWithKey(texts, "TIPPortCancel", panel, PORT_CANCEL, "Esc");
}

// firmwareAlarmStart matters only for a model whose settings have alarmStart. The accessible names
// at the end are built from captions and headings set earlier, so that part has to stay last.
void localLoggerSetWindow(int loggerSetPanel, int deviceType, bool firmwareAlarmStart) {
    using namespace layout;
    const DialogSection texts(
        "LoggerSetWindow", {"ERROR 628: Error reading ini file !", "ERROR 630: Error reading ini sections !",
                            "ERROR 629: Error reading [General] items !"});
    if (!texts.ok()) {
        return;
    }
    const int panel = loggerSetPanel;
    int clockPage = 0;
    int alarmPage = 0;
    int loggingPage = 0;
    // Controls on a tab page are addressed through the page's own handle, not the dialog's. The
    // pages are clock, alarm and logging at index 0, 1 and 2; a changed tab order must be followed
    // here and in the SetTabPageLabel calls.
    ui::GetPanelHandleFromTabPage(panel, LOGGER_SET_TABS, 0, &clockPage);
    ui::GetPanelHandleFromTabPage(panel, LOGGER_SET_TABS, 1, &alarmPage);
    ui::GetPanelHandleFromTabPage(panel, LOGGER_SET_TABS, 2, &loggingPage);

    // Recording plan.
    texts.with("LoggerSetTitle", [&](const std::string& text) { ui::SetPanelTitle(panel, text); });
    // The keys count tabs from 1 and the control counts from 0, so TabPage3 labels index 2. The
    // label belongs to the tab control and therefore goes through the dialog's panel, not the
    // page.
    texts.with("TabPage3",
               [&](const std::string& text) { ui::SetTabPageLabel(panel, LOGGER_SET_TABS, 2, text); });
    texts.with("LoggerSetSectionName",
               [&](const std::string& text) { ui::SetCtrlVal(loggingPage, LOGGING_HEADING, text); });
    texts.with("SamplePoints", [&](const std::string& text) { caption(loggingPage, LOGGING_POINTS, text); });
    texts.with("SampleRate", [&](const std::string& text) { caption(loggingPage, LOGGING_HOURS, text); });
    texts.with("StartMode", [&](const std::string& text) { caption(loggingPage, LOGGING_START_MODE, text); });
    texts.with("StartDate", [&](const std::string& text) { caption(loggingPage, LOGGING_START_DATE, text); });
    texts.with("StartTime", [&](const std::string& text) { caption(loggingPage, LOGGING_START_TIME, text); });
    texts.with("Unit", [&](const std::string& text) { caption(loggingPage, LOGGING_UNIT, text); });
    constexpr std::string_view kStartModes[] = {"StartMode1", "StartMode2", "StartMode3"};
    // The start mode values run one ahead of the index: entry 0 has value 1 and entry 2 has value
    // 3. Whoever reads the ring gets these values, not positions.
    for (int i = 0; i < 3; ++i) {
        texts.with(kStartModes[i], [&](const std::string& text) {
            ui::ReplaceListItem(loggingPage, LOGGING_START_MODE, i, text, i + 1);
        });
    }
    // For other models this function leaves the ring entries from index 3 on as they are.
    if (model::modelOf(deviceType).settings.alarmStart) {
        applyExtraStartModes(texts, loggingPage, firmwareAlarmStart);
    }
    // The ring's values are the unit letters themselves, the same 'M' and 'I' that setStartValues
    // puts into the settings record, so no translation from position to unit is needed.
    withStored("Unit1", [&](const std::string& text) {
        ui::ReplaceListItem(loggingPage, LOGGING_UNIT, 0, text, 'M');
    });
    withStored("Unit2", [&](const std::string& text) {
        ui::ReplaceListItem(loggingPage, LOGGING_UNIT, 1, text, 'I');
    });
    storedCaption(loggingPage, LOGGING_OK, "CMDOk");
    storedCaption(loggingPage, LOGGING_CANCEL, "CMDCancel");

    // Clock, sleep mode and identifier.
    texts.with("ClockSetSectionName",
               [&](const std::string& text) { ui::SetCtrlVal(clockPage, CLOCK_HEADING, text); });
    texts.with("LoggerDate", [&](const std::string& text) { caption(clockPage, CLOCK_DATE, text); });
    texts.with("LoggerTime", [&](const std::string& text) { caption(clockPage, CLOCK_TIME, text); });
    storedCaption(clockPage, CLOCK_OK, "CMDOk");
    storedCaption(clockPage, CLOCK_CANCEL, "CMDCancel");
    texts.with("TabPage1",
               [&](const std::string& text) { ui::SetTabPageLabel(panel, LOGGER_SET_TABS, 0, text); });
    texts.with("SleepSetSectionName",
               [&](const std::string& text) { ui::SetCtrlVal(clockPage, SLEEP_HEADING, text); });
    // Position 0 (awake) first, position 1 (asleep) second.
    texts.with("SleepMode1",
               [&](const std::string& text) { ui::ReplaceListItem(clockPage, SLEEP_SWITCH, 0, text, 0); });
    texts.with("SleepMode2",
               [&](const std::string& text) { ui::ReplaceListItem(clockPage, SLEEP_SWITCH, 1, text, 1); });
    storedCaption(clockPage, SLEEP_OK, "CMDOk");
    texts.with("IDSetSectionName",
               [&](const std::string& text) { ui::SetCtrlVal(clockPage, ID_HEADING, text); });
    texts.with("Identifier", [&](const std::string& text) { caption(clockPage, ID_FIELD, text); });
    storedCaption(clockPage, ID_OK, "CMDOk");
    storedCaption(clockPage, ID_CANCEL, "CMDCancel");

    // Alarms and recorded channels.
    texts.with("TabPage2",
               [&](const std::string& text) { ui::SetTabPageLabel(panel, LOGGER_SET_TABS, 1, text); });
    texts.with("AlarmSetSectionName",
               [&](const std::string& text) { ui::SetCtrlVal(alarmPage, ALARM_HEADING, text); });
    texts.with("HighAlarm", [&](const std::string& text) { caption(alarmPage, ALARM_HIGH_1, text); });
    texts.with("LowAlarm", [&](const std::string& text) { caption(alarmPage, ALARM_LOW_1, text); });
    // The switches carry the quantity names from the loaded texts, under the same keys that
    // quantityWord lists as temperature and humidity. The device type is not consulted, so the
    // captions are the same for every model.
    storedCaption(alarmPage, ALARM_SWITCH_1A, "Sensor-1");
    storedCaption(alarmPage, ALARM_SWITCH_2A, "Sensor-2");
    texts.with("DataSelSectionName",
               [&](const std::string& text) { ui::SetCtrlVal(alarmPage, DATA_SEL_HEADING, text); });
    storedCaption(alarmPage, RECORD_CHANNEL_1, "Sensor-1");
    storedCaption(alarmPage, RECORD_CHANNEL_2, "Sensor-2");
    // Channels 3 to 5 have no name of their own in the dialog: the word and the number.
    withStored("TXTChannel", [&](const std::string& text) {
        // Counts on the control numbers of the five channel boxes being consecutive: channel 3 is
        // RECORD_CHANNEL_1 + 2 and reads, for instance, "Channel 3". Renumbering them in the
        // layout would put captions on other controls.
        for (int channel = 3; channel <= 5; ++channel) {
            caption(alarmPage, RECORD_CHANNEL_1 + channel - 1, text + " " + std::to_string(channel));
        }
    });
    // Makes the function that with expects. The inner lambda captures page and control by value
    // because it is used after this call has ended and its parameters are gone.
    auto tip = [&](int page, int control) {
        return [page, control](const std::string& text) { ui::SetCtrlToolTip(page, control, text); };
    };
    // One text serves both high alarm switches, and the low alarm text likewise serves two, so a
    // missing key leaves a pair of tooltips unchanged.
    texts.with("TIPAlarmHigh", tip(alarmPage, ALARM_SWITCH_1A));
    texts.with("TIPAlarmHigh", tip(alarmPage, ALARM_SWITCH_2A));
    texts.with("TIPAlarmLow", tip(alarmPage, ALARM_SWITCH_1B));
    texts.with("TIPAlarmLow", tip(alarmPage, ALARM_SWITCH_2B));
    texts.with("TIPPoints", tip(loggingPage, LOGGING_POINTS));
    // Enter presses the OK of the section the focus is in; Escape is the logging page's Cancel.
    tipWithKey(texts, "TIPClockOk", clockPage, CLOCK_OK, "Enter");
    tipWithKey(texts, "TIPClockCancel", clockPage, CLOCK_CANCEL);
    tipWithKey(texts, "TIPSleepOk", clockPage, SLEEP_OK, "Enter");
    tipWithKey(texts, "TIPIdOk", clockPage, ID_OK, "Enter");
    tipWithKey(texts, "TIPIdCancel", clockPage, ID_CANCEL);
    tipWithKey(texts, "TIPLogOk", loggingPage, LOGGING_OK, "Enter");
    tipWithKey(texts, "TIPLogCancel", loggingPage, LOGGING_CANCEL, "Esc");

    // Three OKs and two Cancels on one page: a screen reader tells them apart by their section.
    const auto heading = [](int page, int control) {
        // Read back from the control instead of the file, so the name matches what is on screen,
        // also when the file lacks the key and the layout's heading stayed.
        std::string text;
        ui::GetCtrlVal(page, control, &text);
        return text;
    };
    // Pairs each button with the heading of its section. A new OK or Cancel on these pages needs a
    // row here, or it gets no accessible name from this function.
    const struct {
        int page, control, heading;
    } buttons[] = {{clockPage, CLOCK_OK, CLOCK_HEADING},
                   {clockPage, CLOCK_CANCEL, CLOCK_HEADING},
                   {clockPage, SLEEP_OK, SLEEP_HEADING},
                   {clockPage, ID_OK, ID_HEADING},
                   {clockPage, ID_CANCEL, ID_HEADING},
                   {loggingPage, LOGGING_OK, LOGGING_HEADING},
                   {loggingPage, LOGGING_CANCEL, LOGGING_HEADING}};
    // The names are composed once per call. A caption or heading changed later does not reach them
    // until this function runs again.
    for (const auto& b : buttons) {
        std::string text;
        ui::GetCtrlAttribute(b.page, b.control, ui::Attr::Caption, &text);
        // The ampersand in a caption marks the letter for keyboard access and is not part of the
        // wording, so "&OK" becomes "OK" before the heading is joined to it.
        std::erase(text, '&');
        ui::SetCtrlAttribute(b.page, b.control, ui::Attr::AccessibleName,
                             text + " \u2014 " + heading(b.page, b.heading));
    }
}

// Columns 1 to 3 have fixed keys in the section; from column 4 on, the device type decides the
// headings and imperial decides their units.
void localTableWindow(int tablePanel, int deviceType, bool imperial) {
    using namespace layout;
    const DialogSection texts(
        "TableWindow", {"ERROR 619: Error reading ini file !", "ERROR 621: Error reading ini sections !",
                        "ERROR 620: Error reading [TableWindows] items !"});
    // This also skips the value columns, although a known model's headings do not come from this
    // section: without a readable section the table keeps all its labels.
    if (!texts.ok()) {
        return;
    }
    const int panel = tablePanel;
    // Takes the table's own column number. The value columns start at 4, so callers add that
    // offset themselves.
    auto label = [&](int column, const std::string& text) {
        ui::SetTableColumnLabel(panel, TABLE_DATA, column, text);
    };
    texts.with("TableTitle", [&](const std::string& text) { ui::SetPanelTitle(panel, text); });
    texts.with("TableSectionName", [&](const std::string& text) { caption(panel, TABLE_DATA, text); });
    texts.with("Col3", [&](const std::string& text) { label(3, text); });
    texts.with("Col2", [&](const std::string& text) { label(2, text); });
    texts.with("Col1", [&](const std::string& text) { label(1, text); });
    texts.with("TablePrint",
               [&](const std::string& text) { caption(panel, TABLE_PRINT, withEllipsis(text)); });
    texts.with("TableClose", [&](const std::string& text) { caption(panel, TABLE_CLOSE, text); });
    texts.with("TIPTablePrint",
               [&](const std::string& text) { ui::SetCtrlToolTip(panel, TABLE_PRINT, text); });
    texts.with("TIPTableClose",
               [&](const std::string& text) { ui::SetCtrlToolTip(panel, TABLE_CLOSE, text + " (Esc)"); });
    texts.with("TIPTable", [&](const std::string& text) { ui::SetCtrlToolTip(panel, TABLE_DATA, text); });

    // Value columns, from column 4 on: the channels the device type records, with their units.
    if (!model::hasRow(deviceType)) {
        // With no model row there are no channels to name, so the file's general headings label
        // the first three value columns. The return keeps modelOf below from being asked for a
        // type without a row.
        texts.with("Col4", [&](const std::string& text) { label(4, text); });
        texts.with("Col5", [&](const std::string& text) { label(5, text); });
        texts.with("Col6", [&](const std::string& text) { label(6, text); });
        return;
    }
    const model::Model& row = model::modelOf(deviceType);
    // c counts table columns, not channels; the row says which channel each column shows. If
    // column[0] holds channel 2, table column 4 gets the title of channel 2.
    for (int c = 0; c < row.channels; ++c) {
        const int channel = row.table.column[c].channel;
        // Channel 0 means that the column shows no channel, and its label is left alone.
        // channelTitle is used because its suffix tells two columns of the same quantity apart.
        if (channel != 0) label(4 + c, channelTitle(row, channel, imperial));
    }
}
