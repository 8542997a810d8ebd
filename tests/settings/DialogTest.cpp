// The settings dialog: opening and filling, adapting to the model, highlighting and clock
// following, and the ways of leaving it.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <vector>

#include "SettingsFixture.h"
#include "local/LocalLoad.h"

using namespace layout;

namespace {

// Collects the values of the start mode ring in list order and passes nullptr for the labels,
// which are not wanted. The dialog must be open, since the page handle comes from loggerSettings.
// A ring without entries gives an empty vector.
std::vector<int> startModeValues() {
    std::vector<int> values;
    int count = 0;
    ui::GetNumListItems(loggerSettings.loggingPage, LOGGING_START_MODE, &count);
    for (int i = 0; i < count; ++i) {
        int value = 0;
        ui::GetListItem(loggerSettings.loggingPage, LOGGING_START_MODE, i, nullptr, &value);
        values.push_back(value);
    }
    return values;
}

}  // namespace

// Both pairs of date and time fields take the PC time at opening. The identifier comes from
// linkState, so loggerId has to be set before open.
TEST_F(SettingsTest, OpensFilledWithPcTimeAndLoggerId) {
    linkState.loggerId = "ROOM12";
    open(2);
    EXPECT_EQ(text(loggingPage(), LOGGING_START_DATE), "2021-03-04");
    EXPECT_EQ(text(loggingPage(), LOGGING_START_TIME), "05:06:07");
    EXPECT_EQ(text(clockPage(), CLOCK_DATE), "2021-03-04");
    EXPECT_EQ(text(clockPage(), CLOCK_TIME), "05:06:07");
    EXPECT_EQ(text(clockPage(), ID_FIELD), "ROOM12");
    EXPECT_TRUE(follows());
    EXPECT_TRUE(ui::PanelVisible(loggerSettings.panel));
    // The default start mode is immediate, so the start date and time do not apply.
    EXPECT_TRUE(dimmed(loggingPage(), LOGGING_START_DATE));
    EXPECT_TRUE(dimmed(loggingPage(), LOGGING_START_TIME));
}

TEST_F(SettingsTest, SecondOpenKeepsTheOpenDialog) {
    open(2);
    // A copy of the handles, to compare with once the callback has run.
    const LoggerSettingsState first = loggerSettings;
    ui::SetCtrlVal(loggingPage(), LOGGING_POINTS, 5000);
    // Called directly with a commit event, as a press of the button would do. A new dialog would
    // have other handles, and a refill of the old one would lose the 5000 just entered.
    EXPECT_EQ(cSetLoggerCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0), 0);
    EXPECT_EQ(loggerSettings.panel, first.panel);
    EXPECT_EQ(loggerSettings.loggingPage, first.loggingPage);
    int points = 0;
    ui::GetCtrlVal(loggingPage(), LOGGING_POINTS, &points);
    EXPECT_EQ(points, 5000);
}

TEST_F(SettingsTest, StartModesFollowModelAndFirmware) {
    struct Case {
        int deviceType;
        float firmware;
        std::vector<int> values;
    };
    // Type 4 lacks mode 5 below firmware 2.0, with 1.99 and 2.0 on either side of the edge. Type 2
    // offers it even at 1.0, so the version does not matter there.
    const Case cases[] = {
        {4, 1.0f, {1, 2, 3, 21}},  // also what a logger without a version counts as
        {4, 1.99f, {1, 2, 3, 21}},   {4, 2.0f, {1, 2, 3, 5, 21}},
        {4, 3.1f, {1, 2, 3, 5, 21}}, {2, 1.0f, {1, 2, 3, 5, 21}},  // other models keep the layout's entries
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType << " firmware " << c.firmware);
        open(c.deviceType, c.firmware);
        EXPECT_EQ(startModeValues(), c.values);
        closeLoggerSetDialog();
    }
}

// The command-line tool checks plans without the dialog: it must refuse exactly what the dialog
// cannot offer.
TEST_F(SettingsTest, PlansWithoutTheDialogAllowWhatItsFieldsAllow) {
    for (const auto& [deviceType, firmware] :
         std::vector<std::pair<int, float>>{{4, 1.5f}, {4, 2.0f}, {2, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "type " << deviceType << " firmware " << firmware);
        open(deviceType, firmware);
        std::vector<int> offered;
        // The range 0 to 30 reaches past both ends of the offered modes, 1 to 21, so a mode
        // allowed by mistake shows up as an extra entry. Counting upwards gives the order of the
        // ring, which the comparison of the vectors needs.
        for (int mode = 0; mode <= 30; ++mode) {
            if (startModeOffered(mode)) offered.push_back(mode);
        }
        EXPECT_EQ(offered, startModeValues());
        closeLoggerSetDialog();
    }
    open(2);
    struct Limit {
        int page;
        int control;
        double below, above;
        double low, high;
    };
    // below and above must lie outside the permitted range. The field pulls such a value to its
    // nearest bound, and reading it back tells which bound the field enforces: -1 hours gives 0,
    // 1000 hours gives planHoursMax. If a constant and the layout drift apart, the test fails
    // here.
    const Limit limits[] = {
        {loggingPage(), LOGGING_POINTS, -5, 99999, planPointsMin, planPointsMax},
        {loggingPage(), LOGGING_HOURS, -1, 1000, 0, planHoursMax},
        {loggingPage(), LOGGING_MINUTES, -1, 1000, 0, planMinutesMax},
        {loggingPage(), LOGGING_SECONDS, -1, 1000, 0, planSecondsMax},
        {alarmPage(), ALARM_HIGH_1, -5000, 50000, alarmLimitMin, alarmLimitMax},
        {alarmPage(), ALARM_LOW_2, -5000, 50000, alarmLimitMin, alarmLimitMax},
    };
    for (const Limit& l : limits) {
        SCOPED_TRACE(l.control);
        double value = 0;
        ui::SetCtrlVal(l.page, l.control, l.below);
        ui::GetCtrlVal(l.page, l.control, &value);
        EXPECT_EQ(value, l.low);
        ui::SetCtrlVal(l.page, l.control, l.above);
        ui::GetCtrlVal(l.page, l.control, &value);
        EXPECT_EQ(value, l.high);
    }
}

TEST_F(SettingsTest, LanguageTextsFitTheDialog) {
    // The shipped English file on the real dialog: every control it names is there and of the
    // kind it expects, and the rings keep the values the capture reads.
    open(4, 1.5f);
    localLoggerSetWindow(loggerSettings.panel, linkState.deviceType, hasAlarmStart());
    EXPECT_TRUE(ui::PopupLog().empty());
    EXPECT_EQ(ui::GetTabPageLabel(loggerSettings.panel, LOGGER_SET_TABS, 0), "Clock and ID");
    EXPECT_EQ(ui::GetTabPageLabel(loggerSettings.panel, LOGGER_SET_TABS, 2), "Recording");
    EXPECT_EQ(text(loggingPage(), LOGGING_HEADING), "Recording plan");
    EXPECT_EQ(caption(loggingPage(), LOGGING_HOURS), "Interval (h:min:s)");
    EXPECT_EQ(startModeValues(), (std::vector<int>{1, 2, 3, 21}));
    std::string last;
    // Index 3 is mode 21 because this firmware has no mode 5; with mode 5 in the ring it would be
    // index 4. The label must follow the entry and not a fixed position.
    ui::GetListItem(loggingPage(), LOGGING_START_MODE, 3, &last, nullptr);
    EXPECT_EQ(last, "Start at date and time");
    // Value and position have to agree, since the J command carries the switch as 0 or 1.
    for (int position : {0, 1}) {
        std::string name;
        int value = -1;
        ui::GetListItem(clockPage(), SLEEP_SWITCH, position, &name, &value);
        EXPECT_EQ(value, position);
        EXPECT_EQ(name, position == 0 ? "Awake" : "Sleep");
    }
    int unit = 0;
    ui::GetListItem(loggingPage(), LOGGING_UNIT, 1, nullptr, &unit);
    EXPECT_EQ(unit, 'I');
}

TEST_F(SettingsTest, StartModeAboveTwentyEnablesStartDateAndTime) {
    open(4, 2.0f);
    // The order goes from a timed mode to untimed ones and back again, so enabling and dimming are
    // both seen, as is a change between two untimed modes, 1 to 5.
    for (int mode : {21, 1, 5, 21, 2}) {
        edit(loggingPage(), LOGGING_START_MODE, mode);
        const bool timed = mode > 20;
        // The mode reaches pendingSettings with the change itself, before an OK is pressed.
        EXPECT_EQ(pendingSettings.startMode, mode);
        EXPECT_EQ(dimmed(loggingPage(), LOGGING_START_DATE), !timed) << mode;
        EXPECT_EQ(dimmed(loggingPage(), LOGGING_START_TIME), !timed) << mode;
    }
}

TEST_F(SettingsTest, ControlsFollowTheModel) {
    struct Case {
        int deviceType;
        int operableChannels;  // recordChannel1..5, bit 0 = channel 1
        int operableAlarms;    // switch1A, high1, switch1B, low1, switch2A, high2, switch2B, low2
        const char* channel3Caption;
    };
    // Bit 0 is the first control in each order given above. 0x03 leaves record channels 1 and 2
    // operable, and 0x00 dims all five. 0xCF is 1100 1111 with bits 4 and 5 clear, so on type 1
    // the switch and limit of high 2 are dimmed while those of low 2 stay operable.
    const Case cases[] = {
        {1, 0x01, 0xCF, "Channel 3"},
        {2, 0x03, 0xFF, "Channel 3"},
        {4, 0x00, 0xFF, "CO2"},
        {9, 0x00, 0xFF, "Temp"},
    };
    // Must keep the bit order of operableAlarms, because the loop below uses the index as the bit
    // number.
    const int alarms[8] = {ALARM_SWITCH_1A, ALARM_HIGH_1, ALARM_SWITCH_1B, ALARM_LOW_1,
                           ALARM_SWITCH_2A, ALARM_HIGH_2, ALARM_SWITCH_2B, ALARM_LOW_2};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.deviceType);
        open(c.deviceType);
        for (int ch = 0; ch < 5; ++ch) {
            EXPECT_EQ(dimmed(alarmPage(), RECORD_CHANNEL_1 + ch), !(c.operableChannels & (1 << ch)))
                << ch + 1;
        }
        for (int a = 0; a < 8; ++a) {
            EXPECT_EQ(dimmed(alarmPage(), alarms[a]), !(c.operableAlarms & (1 << a))) << a;
        }
        EXPECT_EQ(caption(alarmPage(), RECORD_CHANNEL_3), c.channel3Caption);
        EXPECT_EQ(caption(alarmPage(), ALARM_SWITCH_1A), "Temp");
        EXPECT_EQ(caption(alarmPage(), RECORD_CHANNEL_1), "Temp");
        EXPECT_EQ(caption(alarmPage(), ALARM_SWITCH_2A), "Hum");
        EXPECT_EQ(caption(alarmPage(), RECORD_CHANNEL_2), "Hum");
        closeLoggerSetDialog();
    }
}

TEST_F(SettingsTest, AlarmGroupsFollowRecordedChannels) {
    open(2);
    const int group2[4] = {ALARM_SWITCH_2A, ALARM_HIGH_2, ALARM_SWITCH_2B, ALARM_LOW_2};
    // A click toggles the switch. Both channels are on when the dialog opens, so the first click
    // takes channel 2 out of the recording and its alarm group with it.
    click(alarmPage(), RECORD_CHANNEL_2);  // off
    for (int c : group2) EXPECT_TRUE(dimmed(alarmPage(), c)) << c;
    EXPECT_FALSE(dimmed(alarmPage(), ALARM_HIGH_1));
    click(alarmPage(), RECORD_CHANNEL_2);  // on again
    for (int c : group2) EXPECT_FALSE(dimmed(alarmPage(), c)) << c;
    click(alarmPage(), RECORD_CHANNEL_1);  // off
    EXPECT_TRUE(dimmed(alarmPage(), ALARM_SWITCH_1A));
    EXPECT_TRUE(dimmed(alarmPage(), ALARM_LOW_1));
}

TEST_F(SettingsTest, UnitRingOpensOnTheLoggersUnit) {
    const std::pair<char, int> cases[] = {{'F', 'I'}, {'I', 'I'}, {'C', 'M'}, {'M', 'M'}};
    for (const auto& [unitCode, entry] : cases) {
        linkState.unitCode = unitCode;
        store.unitCode = 'M';  // records in memory in another unit do not matter
        open(2);
        int value = 0;
        ui::GetCtrlVal(loggingPage(), LOGGING_UNIT, &value);
        EXPECT_EQ(value, entry) << unitCode;
        closeLoggerSetDialog();
    }
}

TEST_F(SettingsTest, EditedFieldsTurnYellow) {
    open(2);
    for (int c : {ALARM_HIGH_1, ALARM_LOW_1, ALARM_HIGH_2, ALARM_LOW_2}) {
        EXPECT_EQ(colour(alarmPage(), c), ui::COLOUR_WHITE);
        edit(alarmPage(), c, 12.5);
        EXPECT_EQ(colour(alarmPage(), c), ui::COLOUR_YELLOW) << c;
    }
    edit(clockPage(), CLOCK_TIME, "07:00:00");
    // Date and time form one section: editing the time marks both fields.
    EXPECT_EQ(colour(clockPage(), CLOCK_DATE), ui::COLOUR_YELLOW);
    EXPECT_EQ(colour(clockPage(), CLOCK_TIME), ui::COLOUR_YELLOW);
}

TEST_F(SettingsTest, IdentifierCancelWhitensAndKeepsTheText) {
    linkState.loggerId = "ROOM12";
    open(2);
    edit(clockPage(), ID_FIELD, "LAB-7");
    EXPECT_EQ(colour(clockPage(), ID_FIELD), ui::COLOUR_YELLOW);
    click(clockPage(), ID_CANCEL);
    EXPECT_EQ(colour(clockPage(), ID_FIELD), ui::COLOUR_WHITE);
    // Cancel takes back the mark but not the text, so the field does not return to ROOM12.
    EXPECT_EQ(text(clockPage(), ID_FIELD), "LAB-7");
    EXPECT_FALSE(app.idPending);
}

TEST_F(SettingsTest, ClockFieldsFollowThePcUntilTheUserEdits) {
    open(2);
    followLoggerClock("2021-03-04", "05:06:08");
    EXPECT_EQ(text(clockPage(), CLOCK_TIME), "05:06:08");

    // A click into the field is enough to stop the following, before anything is typed. The tick
    // with 05:06:09 must therefore leave 05:06:08 in place.
    ui::qt::raiseCtrlEvent(clockPage(), CLOCK_TIME, ui::EVENT_LEFT_CLICK);
    EXPECT_FALSE(follows());
    followLoggerClock("2021-03-04", "05:06:09");
    EXPECT_EQ(text(clockPage(), CLOCK_TIME), "05:06:08");

    // Cancel: following again, and the fields white.
    edit(clockPage(), CLOCK_DATE, "2021-03-05");
    click(clockPage(), CLOCK_CANCEL);
    EXPECT_TRUE(follows());
    EXPECT_EQ(colour(clockPage(), CLOCK_DATE), ui::COLOUR_WHITE);
    EXPECT_EQ(colour(clockPage(), CLOCK_TIME), ui::COLOUR_WHITE);
    // After Cancel the next tick also replaces the edited date, 2021-03-05.
    followLoggerClock("2021-03-04", "05:06:10");
    EXPECT_EQ(text(clockPage(), CLOCK_DATE), "2021-03-04");
    EXPECT_EQ(text(clockPage(), CLOCK_TIME), "05:06:10");
}

TEST_F(SettingsTest, TypingWithoutAClickAlsoStopsFollowing) {
    // Reaching the field with the keyboard must not let the next tick overwrite what is typed.
    open(2);
    edit(clockPage(), CLOCK_DATE, "2022-01-01");
    EXPECT_FALSE(follows());
    followLoggerClock("2021-03-04", "05:06:09");
    EXPECT_EQ(text(clockPage(), CLOCK_DATE), "2022-01-01");
}

TEST_F(SettingsTest, PollTickWritesTheClockFieldsWhileFollowing) {
    open(2);
    // Different from the 05:06:07 filled in at opening, so the check fails if the timer callback
    // does not pass the PC time on to the dialog.
    ui::SetClockOverride([] { return ui::LocalDateTime{2021, 3, 4, 5, 7, 0}; });
    timeTickCallBack(app.monitorPanel, MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
    EXPECT_EQ(text(clockPage(), CLOCK_TIME), "05:07:00");
}

TEST_F(SettingsTest, EveryWayOutEndsFollowingAndDestroysTheDialog) {
    // The lambdas read loggerSettings when they run, so each one acts on the dialog opened in its
    // own round.
    const std::pair<const char*, std::function<void()>> exits[] = {
        {"close box", [] { ui::qt::raisePanelEvent(loggerSettings.panel, ui::EVENT_CLOSE); }},
        {"logging cancel", [] { click(loggerSettings.loggingPage, LOGGING_CANCEL); }},
        {"logging OK", [] { click(loggerSettings.loggingPage, LOGGING_OK); }},
    };
    for (const auto& [name, leave] : exits) {
        SCOPED_TRACE(name);
        open(2);
        // Kept aside because loggerSettings.panel is 0 once the dialog is gone.
        const int panel = loggerSettings.panel;
        // The logging OK leaves just when the plan is accepted, so this case also relies on the
        // fields opening with a plan that can be recorded.
        leave();
        EXPECT_FALSE(follows());
        EXPECT_FALSE(ui::PanelExists(panel));
        EXPECT_EQ(loggerSettings.panel, 0);
        followLoggerClock("2021-03-04", "05:06:08");  // a late tick finds nothing to write
    }
}

TEST_F(SettingsTest, CancelAndCloseSendNothing) {
    open(2);
    click(loggingPage(), LOGGING_CANCEL);
    open(2);
    ui::qt::raisePanelEvent(loggerSettings.panel, ui::EVENT_CLOSE);
    EXPECT_FALSE(app.settingsPending || app.alarmPending || app.clockPending || app.idPending);
    // 3 is the value held before a plan is accepted, so neither way out has captured the fields.
    EXPECT_EQ(pendingSettings.settingsPoints, 3);
}

// Enter presses the OK of the section the focus is in (or the button that has the focus); on a
// page without an OK it does nothing.
TEST_F(SettingsTest, EnterPressesTheOkOfTheFocusedSection) {
    linkState.loggerId = "LAB-7";
    open(2);
    QWidget* window = ui::qt::panelWidget(loggerSettings.panel)->window();
    ui::DisplayPanel(loggerSettings.panel);
    // Puts the focus on a control and sends Enter to the widget that then holds it. The lambda
    // returns nothing, as ASSERT requires, and a failed ASSERT ends the lambda, not the test.
    auto enterIn = [&](int page, int control) {
        QWidget* field = ui::qt::widgetOf(page, control);
        ASSERT_NE(field, nullptr);
        auto* tabs = window->findChild<QTabWidget*>();
        // Qt does not give the focus to a widget on a hidden page, so the tab holding the field is
        // brought to the front first.
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(field)) tabs->setCurrentIndex(i);
        }
        field->setFocus(Qt::TabFocusReason);
        // The focus may land on an inner widget of a composed field, so a child of the field
        // counts as well.
        ASSERT_TRUE(window->focusWidget() == field || field->isAncestorOf(window->focusWidget()));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(window->focusWidget(), &press);
    };

    edit(clockPage(), ID_FIELD, "ROOM12");
    enterIn(clockPage(), ID_FIELD);
    EXPECT_TRUE(app.idPending);
    EXPECT_FALSE(app.clockPending);
    EXPECT_EQ(encodeCommand('J'), "J ROOM12 0\r");

    // Cleared so that the steps below can show that Enter in the clock section leaves the
    // identifier alone.
    app.idPending = false;
    enterIn(clockPage(), CLOCK_CANCEL);  // a button with the focus is the one pressed
    // Had Enter gone to the OK of the section, the clock would be queued by now.
    EXPECT_FALSE(app.clockPending);
    enterIn(clockPage(), CLOCK_TIME);
    EXPECT_TRUE(app.clockPending);
    EXPECT_FALSE(app.idPending);

    enterIn(alarmPage(), ALARM_HIGH_1);  // no OK on this page
    EXPECT_FALSE(app.settingsPending);
    EXPECT_TRUE(ui::PanelExists(loggerSettings.panel));

    // Comes last because the accepted plan closes the dialog and its handles with it.
    enterIn(loggingPage(), LOGGING_POINTS);
    EXPECT_TRUE(app.settingsPending);
    EXPECT_FALSE(ui::PanelExists(loggerSettings.panel));
}
