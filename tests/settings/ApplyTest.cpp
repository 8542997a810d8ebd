// Confirming the dialog's sections: what is captured, the bytes of the resulting commands, the
// start of live monitoring, the saved panel states, and the values the logger cannot take.

#include <fstream>
#include <sstream>

#include "SettingsFixture.h"
#include "chart/Chart.h"
#include "platform/Chart.h"
#include "qcustomplot.h"

using namespace layout;

namespace {

// Values for one filling of the dialog. The interval is split into hours, minutes and seconds, and
// channels holds the record switches of channels 1 to 3, which sit on the alarm page. Start date
// and time matter for start modes above 20 and can be left out otherwise.
struct Plan {
    int points, hours, minutes, seconds;
    int startMode;
    char unit;
    int channels[3];
    const char* startDate = "";
    const char* startTime = "";
};

// Needs an open dialog, because the page handles come from loggerSettings. The ring values are
// asserted so that a value the ring does not take shows up here and not as a puzzling command
// later. A failed ASSERT leaves just this helper; the calling test runs on.
void fillPlan(const Plan& plan) {
    const int page = loggerSettings.loggingPage;
    ui::SetCtrlVal(page, LOGGING_POINTS, plan.points);
    ui::SetCtrlVal(page, LOGGING_HOURS, plan.hours);
    ui::SetCtrlVal(page, LOGGING_MINUTES, plan.minutes);
    ui::SetCtrlVal(page, LOGGING_SECONDS, plan.seconds);
    ASSERT_EQ(ui::SetCtrlVal(page, LOGGING_START_MODE, plan.startMode), 0);
    // Raised by hand so that the dialog handles the mode as it would a user's choice, before the
    // date and time are filled in.
    ui::qt::raiseCtrlEvent(page, LOGGING_START_MODE, ui::EVENT_VAL_CHANGED);
    ASSERT_EQ(ui::SetCtrlVal(page, LOGGING_UNIT, static_cast<int>(plan.unit)), 0);
    for (int c = 0; c < 3; ++c)
        ui::SetCtrlVal(loggerSettings.alarmPage, RECORD_CHANNEL_1 + c, plan.channels[c]);
    if (plan.startMode > 20) {
        ui::SetCtrlVal(page, LOGGING_START_DATE, plan.startDate);
        ui::SetCtrlVal(page, LOGGING_START_TIME, plan.startTime);
    }
}

// The index ties each switch to its limit: 0 is high 1, 1 is low 1, 2 is high 2, 3 is low 2. The
// alarm command uses the same order for its mask bits and its limits, so a reordering here would
// shift the expected strings.
void setAlarms(const int (&switches)[4], const double (&limits)[4]) {
    const int page = loggerSettings.alarmPage;
    const int switchIds[4] = {ALARM_SWITCH_1A, ALARM_SWITCH_1B, ALARM_SWITCH_2A, ALARM_SWITCH_2B};
    const int limitIds[4] = {ALARM_HIGH_1, ALARM_LOW_1, ALARM_HIGH_2, ALARM_LOW_2};
    for (int i = 0; i < 4; ++i) {
        ui::SetCtrlVal(page, switchIds[i], switches[i]);
        ui::SetCtrlVal(page, limitIds[i], limits[i]);
    }
}

// Tests take this count before a click and expect one more after it, which works whatever earlier
// cases have logged.
std::size_t popups() {
    return ui::PopupLog().size();
}

}  // namespace

TEST_F(SettingsTest, LoggingPageGivesTheSettingsCommand) {
    struct Case {
        int deviceType;
        Plan plan;
        const char* command;
        int32_t start;
    };
    // Each string holds the interval in seconds, unit, start, points in whole thousands and
    // channel mask. In the first case 1 h 30 min 15 s is 3600 + 1800 + 15 = 5415, 2500 points
    // become 2, and the mask is 1 + 2 = 3 because type 2 lacks channel 3. The thousands are cut,
    // not rounded: 999 points give 0. The type 4 case has channels 2 and 3 on, hence 2 + 4 = 6.
    const Case cases[] = {
        {2, {2500, 1, 30, 15, 1, 'M', {1, 1, 1}}, "S 5415 M 1 2 3\r", 1},
        {2, {8000, 0, 10, 0, 1, 'M', {1, 1, 0}}, "S 600 M 1 8 3\r", 1},
        {2, {999, 0, 0, 2, 3, 'I', {1, 0, 1}}, "S 2 I 3 0 1\r", 3},
        // One-channel model: the dimmed switches of channels 2 and 3 do not count.
        {1, {32400, 0, 1, 0, 1, 'M', {1, 1, 1}}, "S 60 M 1 32 1\r", 1},
        {4, {2000, 0, 0, 30, 21, 'M', {0, 1, 1}, "2010-01-02", "00:00:00"}, "S 30 M 86400 2 6\r", 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        open(c.deviceType);
        fillPlan(c.plan);
        click(loggingPage(), LOGGING_OK);
        EXPECT_EQ(encodeCommand('S'), c.command);
        // For modes 1 and 3 the start is the mode itself; for mode 21 it is the seconds since
        // 2010-01-01 00:00:00, so one day later gives 86400.
        EXPECT_EQ(pendingSettings.settingsStart, c.start);
        EXPECT_EQ(pendingSettings.startMode, c.plan.startMode);
        EXPECT_TRUE(app.settingsPending);
        EXPECT_FALSE(ui::PanelExists(loggerSettings.panel));
        EXPECT_EQ(messageLine(), "Plan set");
        // Cleared by hand, or the check for a queued plan could pass in the next case on the
        // strength of this one.
        app.settingsPending = false;
    }
    EXPECT_EQ(pendingSettings.startDateText, "2010-01-02");
    EXPECT_EQ(pendingSettings.startTimeText, "00:00:00");
}

TEST_F(SettingsTest, AlarmCommandOnlyWithASwitchOn) {
    struct Case {
        int switches[4];
        double limits[4];
        const char* command;  // nullptr: no alarm command
    };
    // The first number is a mask of the switches: 1A = 1, 1B = 2, 2A = 4, 2B = 8, so 1A with 2B
    // gives 9. The limits follow in tenths after their fraction is dropped toward zero: 30.9
    // becomes 300, -5.5 becomes -50, -0.9 becomes 0. A limit is sent even when its switch is off,
    // as the first 990 in the second case shows.
    const Case cases[] = {
        {{1, 1, 0, 0}, {30.9, -5.5, 0.0, 0.0}, "A 3 300 -50 0 0\r"},
        {{0, 0, 1, 0}, {99.9, 0.0, 99.9, -0.9}, "A 4 990 0 990 0\r"},
        {{1, 0, 0, 1}, {25.7, -3.5, 0.0, -3.5}, "A 9 250 -30 0 -30\r"},
        {{0, 0, 0, 0}, {50.0, 10.0, 90.0, 5.0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command ? c.command : "all off");
        app.alarmPending = false;
        open(4, 2.0f);
        setAlarms(c.switches, c.limits);
        click(loggingPage(), LOGGING_OK);
        EXPECT_TRUE(app.settingsPending);
        EXPECT_EQ(app.alarmPending, c.command != nullptr);
        if (c.command) {
            EXPECT_EQ(encodeCommand('A'), c.command);
        }
    }
}

TEST_F(SettingsTest, IdentifierAndSleepSendOneCommandWithBoth) {
    linkState.loggerId = "LAB-7";
    open(2);
    edit(clockPage(), ID_FIELD, "ROOM12");
    ui::SetCtrlVal(clockPage(), SLEEP_SWITCH, 1);
    click(clockPage(), ID_OK);
    EXPECT_EQ(encodeCommand('J'), "J ROOM12 1\r");
    EXPECT_TRUE(app.idPending);
    EXPECT_EQ(colour(clockPage(), ID_FIELD), ui::COLOUR_WHITE);
    EXPECT_EQ(messageLine(), "Id set");

    // The sleep section sends whatever identifier the field holds, without a message.
    app.idPending = false;
    // Emptied first, since "Id set" from the previous OK would hide whether the sleep section
    // wrote a message of its own.
    ui::SetCtrlVal(app.monitorPanel, MONITOR_MESSAGE_LINE, "");
    ui::SetCtrlVal(clockPage(), ID_FIELD, "LAB-7");
    ui::SetCtrlVal(clockPage(), SLEEP_SWITCH, 0);
    click(clockPage(), SLEEP_OK);
    EXPECT_EQ(encodeCommand('J'), "J LAB-7 0\r");
    EXPECT_TRUE(app.idPending);
    EXPECT_EQ(messageLine(), "");
    // The OK buttons of the clock page leave the dialog open, unlike LOGGING_OK, which closes it
    // once the plan is accepted.
    EXPECT_TRUE(ui::PanelExists(loggerSettings.panel));
}

TEST_F(SettingsTest, ClockOkTakesTheFieldsAndKeepsFollowing) {
    open(2);
    followLoggerClock("2021-03-04", "05:06:08");
    click(clockPage(), CLOCK_OK);
    EXPECT_EQ(pendingSettings.clockDateText, "2021-03-04");
    EXPECT_EQ(pendingSettings.clockTimeText, "05:06:08");
    EXPECT_TRUE(app.clockPending);
    EXPECT_TRUE(follows());
    EXPECT_EQ(messageLine(), "Clock set");

    edit(clockPage(), CLOCK_DATE, "2010-01-01");
    edit(clockPage(), CLOCK_TIME, "00:00:00");
    click(clockPage(), CLOCK_OK);
    // 2010-01-01 00:00:00 is second zero of the count, the same origin that the timed start in the
    // settings command uses.
    EXPECT_EQ(encodeCommand('C'), "C 0\r");
    EXPECT_EQ(colour(clockPage(), CLOCK_DATE), ui::COLOUR_WHITE);
    EXPECT_EQ(colour(clockPage(), CLOCK_TIME), ui::COLOUR_WHITE);
    EXPECT_TRUE(ui::PanelExists(loggerSettings.panel));
}

// Setting the logger's clock from the PC as midnight passes: date and time come from one instant,
// or the logger would run a whole day behind.
TEST_F(SettingsTest, ClockFromThePcAtMidnightIsOneInstant) {
    // The first read falls on the last second of the day, later reads on the next day. A capture
    // that read the clock once for the date and again for the time would join 2021-03-04 to
    // 00:00:00.
    int reads = 0;
    ui::SetClockOverride([&reads] {
        return reads++ == 0 ? ui::LocalDateTime{2021, 3, 4, 23, 59, 59}
                            : ui::LocalDateTime{2021, 3, 5, 0, 0, 0};
    });
    EXPECT_EQ(captureClockFromPc(), "");
    // Replaced before the test ends, because the first override holds a reference to the local
    // variable reads. The captured texts are already stored, so the new clock does not affect the
    // check below.
    ui::SetClockOverride([] { return ui::LocalDateTime{2021, 3, 4, 5, 6, 7}; });
    EXPECT_EQ(pendingSettings.clockDateText + " " + pendingSettings.clockTimeText, "2021-03-04 23:59:59");
}

TEST_F(SettingsTest, StartModeTwoStartsLiveMonitoringAtOnce) {
    open(2);
    // Old state for the start to replace, here and in the lines below. Without it the checks for a
    // cleared store, chart and raw reading could pass though nothing had been cleared.
    store.recordCount = 5;
    store.logChannelMask = 0x01;
    store.unitCode = 'M';
    linkState.rawReading[3] = 77;  // left by a download; no "v" line carries this field
    ui::PlotPoint(app.monitorPanel, MONITOR_CHART, 1.0, 2.0, 0xFF0000);
    // As a fresh program shows them, and one left from the records about to be cleared.
    for (int slot = 0; slot < 5; ++slot) ui::SetCtrlVal(app.monitorPanel, MONITOR_READOUT_1 + slot, "");
    ui::SetCtrlVal(app.monitorPanel, MONITOR_READOUT_4, "12.5");
    fillPlan({4000, 0, 0, 5, 2, 'I', {1, 1, 0}});
    click(loggingPage(), LOGGING_OK);
    // The slots this model lacks stay dimmed and keep saying there is nothing to read.
    for (int control : {MONITOR_READOUT_3, MONITOR_READOUT_4, MONITOR_READOUT_5}) {
        std::string shown;
        ui::GetCtrlVal(app.monitorPanel, control, &shown);
        EXPECT_EQ(shown, "---") << "read-out " << control;
    }

    EXPECT_TRUE(app.linkStatus & LINK_LIVE);
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(store.logChannelMask, store.liveChannelMask);
    EXPECT_EQ(store.recording.sampleInterval, 5);
    EXPECT_EQ(store.recording.origin, RecordsOrigin::Live);
    EXPECT_EQ(store.unitCode, 'I');
    EXPECT_EQ(linkState.rawReading[3], 0);
    // The null check is an ASSERT because the next line dereferences the pointer.
    auto* plot = qobject_cast<QCustomPlot*>(ui::qt::widgetOf(app.monitorPanel, MONITOR_CHART));
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->graphCount(), 0);
    EXPECT_EQ(caption(app.monitorPanel, MONITOR_START_BUTTON), "Halt");
    EXPECT_EQ(attribute(app.monitorPanel, MONITOR_LIVE_INDICATOR, ui::Attr::Visible), 1);
    // Nothing has gone out yet: the plan is only queued.
    EXPECT_TRUE(app.settingsPending);
    EXPECT_EQ(encodeCommand('S'), "S 5 I 2 4 3\r");
}

TEST_F(SettingsTest, LoggingOkSavesThePanelStates) {
    // A file left by an earlier run could satisfy the checks below. With it gone, an OK that wrote
    // nothing leaves ini empty, and each expected text is reported as missing.
    std::filesystem::remove(panelStateFile());
    open(2);
    ui::SetCtrlVal(loggingPage(), LOGGING_POINTS, 4000);
    ui::SetCtrlVal(clockPage(), ID_FIELD, "SAVED-ID");
    click(loggingPage(), LOGGING_OK);
    std::ifstream file(panelStateFile());
    std::stringstream content;
    content << file.rdbuf();
    const std::string ini = content.str();
    // The identifier is saved as it stands in the field, though its own OK was not pressed.
    // recordChannel1=1 is the state the switch opened with.
    for (const char* expected : {"[State2]", "identifierField=SAVED-ID", "[State4]", "recordChannel1=1",
                                 "[State5]", "samplePointsField=4000"}) {
        EXPECT_NE(ini.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(ini.find("[State1]"), std::string::npos);
}

// ---- what the logger cannot take ---------------------------------------------------------------

TEST_F(SettingsTest, IdentifierThatWouldChangeTheCommandIsRefused) {
    EXPECT_TRUE(loggerIdAcceptable("ABCDEFGHIJKLMNOPQRST"));  // 20
    EXPECT_TRUE(loggerIdAcceptable("a!#%&/()=?+-_.,;:~"));
    EXPECT_FALSE(loggerIdAcceptable("ABCDEFGHIJKLMNOPQRSTU"));  // 21
    // The J command separates its parts by blanks, so "ROOM 12" would read as two of them. A hex
    // escape takes in every hex digit that follows, so text added straight after one of these
    // escapes must not begin with 0-9 or a-f; the h after \xA4 is fine.
    const char* refused[] = {"", "ROOM 12", " LEAD", "TAB\tX", "Z\xC3\xA4hler", "BELL\x07", "DEL\x7F"};
    for (const char* id : refused) {
        for (int button : {ID_OK, SLEEP_OK}) {
            SCOPED_TRACE(testing::Message() << '"' << id << "\" button " << button);
            open(2);
            const std::size_t before = popups();
            ui::SetCtrlVal(clockPage(), ID_FIELD, id);
            click(clockPage(), button);
            EXPECT_FALSE(app.idPending);
            EXPECT_EQ(pendingSettings.newLoggerId, "");
            EXPECT_EQ(colour(clockPage(), ID_FIELD), ui::COLOUR_YELLOW);
            ASSERT_EQ(popups(), before + 1);
            EXPECT_NE(ui::PopupLog().back().message.find("Identifier"), std::string::npos);
            EXPECT_TRUE(ui::PanelExists(loggerSettings.panel));
            // The refusal leaves the dialog open, and opening again would keep it with its old
            // contents, so each round closes it.
            closeLoggerSetDialog();
        }
    }
}

// A logger may report up to 23 characters; cutting them to 20 in the field would make a sleep-mode
// OK write a shortened identifier back to the logger without a word.
TEST_F(SettingsTest, LongReportedIdentifierIsShownWholeAndNotWrittenBackShortened) {
    // 23 characters, three over the accepted 20. The sleep OK has to send the field along with the
    // switch, so it refuses altogether and newLoggerId stays empty.
    linkState.loggerId = "ABCDEFGHIJKLMNOPQRSTUVW";
    open(2);
    std::string shown;
    ui::GetCtrlVal(clockPage(), ID_FIELD, &shown);
    EXPECT_EQ(shown, "ABCDEFGHIJKLMNOPQRSTUVW");
    click(clockPage(), SLEEP_OK);
    EXPECT_FALSE(app.idPending);
    EXPECT_EQ(pendingSettings.newLoggerId, "");
    closeLoggerSetDialog();
}

TEST_F(SettingsTest, ClockDatesTheLoggerCannotHoldAreRefused) {
    // Besides years outside 2010 to 2100 and days or months that do not exist, the pairs cover
    // times one past each limit, missing or surplus parts, a sign and a doubled separator.
    const std::pair<const char*, const char*> refused[] = {
        {"2009-12-31", "23:59:59"}, {"2101-01-01", "00:00:00"}, {"2021-02-29", "12:00:00"},
        {"2020-13-01", "12:00:00"}, {"2020-00-10", "12:00:00"}, {"2020-04-31", "12:00:00"},
        {"2020-01-00", "12:00:00"}, {"2020-01-01", "24:00:00"}, {"2020-01-01", "12:60:00"},
        {"2020-01-01", "12:00:60"}, {"today", "12:00:00"},      {"2020-01-01", ""},
        {"20200101", "12:00:00"},   {"2020-01-01-1", "12:00"},  {"2020-01-01", "12"},
        {"2020--01-01", "12:00"},   {"2020-01-01", "-1:00:00"}, {"", ""},
    };
    for (const auto& [date, time] : refused) {
        SCOPED_TRACE(testing::Message() << date << ' ' << time);
        open(2);
        const std::size_t before = popups();
        edit(clockPage(), CLOCK_DATE, date);
        edit(clockPage(), CLOCK_TIME, time);
        click(clockPage(), CLOCK_OK);
        EXPECT_FALSE(app.clockPending);
        EXPECT_EQ(pendingSettings.clockDateText, "");
        // Editing turned both fields yellow, and a refusal leaves them so whichever of the two is
        // at fault.
        EXPECT_EQ(colour(clockPage(), CLOCK_DATE), ui::COLOUR_YELLOW);
        EXPECT_EQ(colour(clockPage(), CLOCK_TIME), ui::COLOUR_YELLOW);
        EXPECT_EQ(popups(), before + 1);
        closeLoggerSetDialog();
    }
    // The accepted side of the edges: a real leap day, the last second of 2100, a time without
    // seconds, and a date with slashes, single digits and blanks around it.
    const std::pair<const char*, const char*> accepted[] = {
        {"2020-02-29", "23:59:59"},
        {"2100-12-31", "23:59:59"},
        {"2010-01-01", "00:00"},
        {" 2010/1/1 ", "0:0:0"},
    };
    for (const auto& [date, time] : accepted) {
        EXPECT_TRUE(loggerDateTimeAcceptable(date, time)) << date << ' ' << time;
    }
}

TEST_F(SettingsTest, DatesAreReadInTheConfiguredOrder) {
    local.dateFormat = 1;  // D-M-Y
    EXPECT_TRUE(loggerDateTimeAcceptable("29-02-2020", "12:00:00"));
    // In this order 2020 stands in the day's place; in the M-D-Y order below, "31-12-2030" asks
    // for month 31.
    EXPECT_FALSE(loggerDateTimeAcceptable("2020-02-29", "12:00:00"));
    local.dateFormat = 0;  // M-D-Y
    EXPECT_TRUE(loggerDateTimeAcceptable("12-31-2030", "12:00:00"));
    EXPECT_FALSE(loggerDateTimeAcceptable("31-12-2030", "12:00:00"));
}

// A plan that would record nothing (no interval, or only channels the model lacks) is refused
// with a word, the dialog stays open and nothing is queued.
TEST_F(SettingsTest, PlansThatRecordNothingAreRefused) {
    struct Case {
        int deviceType;
        Plan plan;
        const char* message;
    };
    const Case cases[] = {
        {2, {2000, 0, 0, 0, 1, 'M', {1, 1, 1}}, "Interval refused"},
        {2, {2000, 0, 1, 0, 1, 'M', {0, 0, 0}}, "Channels refused"},
        // Only the dimmed switch of a channel the model lacks.
        {2, {2000, 0, 1, 0, 1, 'M', {0, 0, 1}}, "Channels refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        open(c.deviceType);
        fillPlan(c.plan);
        // Counted after the fields are filled, so the difference belongs to the OK alone.
        const std::size_t before = popups();
        click(loggingPage(), LOGGING_OK);
        EXPECT_TRUE(ui::PanelExists(loggerSettings.panel));
        EXPECT_FALSE(app.settingsPending);
        EXPECT_EQ(popups(), before + 1);
        EXPECT_NE(messageLine().find(c.message), std::string::npos) << messageLine();
        closeLoggerSetDialog();
    }
}

TEST_F(SettingsTest, StartTimeTheLoggerCannotHoldKeepsTheDialogOpen) {
    open(4, 2.0f);
    // Valid alarms beside a bad date show that OK queues neither command unless the whole plan is
    // accepted.
    setAlarms({1, 0, 0, 0}, {30.0, 0.0, 0.0, 0.0});
    fillPlan({2000, 0, 1, 0, 21, 'M', {1, 1, 1}, "2021-02-30", "08:00:00"});
    const std::size_t before = popups();
    click(loggingPage(), LOGGING_OK);
    EXPECT_TRUE(ui::PanelExists(loggerSettings.panel));
    EXPECT_FALSE(app.settingsPending);
    EXPECT_FALSE(app.alarmPending);
    EXPECT_EQ(pendingSettings.settingsPoints, 3);
    // Here just the field at fault turns yellow: 30 February does not exist, while 08:00:00 is a
    // valid time.
    EXPECT_EQ(colour(loggingPage(), LOGGING_START_DATE), ui::COLOUR_YELLOW);
    EXPECT_EQ(colour(loggingPage(), LOGGING_START_TIME), ui::COLOUR_WHITE);
    EXPECT_EQ(popups(), before + 1);
    EXPECT_TRUE(follows());

    // Corrected, the same OK goes through.
    ui::SetCtrlVal(loggingPage(), LOGGING_START_DATE, "2021-03-30");
    click(loggingPage(), LOGGING_OK);
    EXPECT_TRUE(app.settingsPending);
    // The alarm goes along without being set again, because the refusal left the dialog and its
    // switches as they were.
    EXPECT_TRUE(app.alarmPending);
    EXPECT_FALSE(ui::PanelExists(loggerSettings.panel));
}

// Each refusal names its own cause; "2023-02-30" once read as a year out of range.
TEST_F(SettingsTest, RefusalsNameTheirRealCause) {
    struct Case {
        char field;  // 'i' identifier, 'd' date, 't' time
        const char* value;
        const char* cause;
    };
    const Case cases[] = {
        {'i', "", "empty"},
        {'i', "ABCDEFGHIJKLMNOPQRSTU", "more than 20"},
        {'i', "ROOM 12", "blank"},
        {'i', "TAB\tX", "control character"},
        {'i', "BELL\x07", "control character"},
        {'i', "Z\xC3\xA4hler", "ASCII"},
        {'d', "2023-02-30", "day does not exist"},
        {'d', "2021-02-29", "day does not exist"},
        {'d', "2020-04-31", "day does not exist"},
        {'d', "2020-01-00", "day does not exist"},
        {'d', "2020-13-01", "month must be 1 to 12"},
        {'d', "2020-00-10", "month must be 1 to 12"},
        {'d', "2009-12-31", "2010 to 2100"},
        {'d', "2101-01-01", "2010 to 2100"},
        {'d', "today", "YYYY-MM-DD"},
        {'d', "", "YYYY-MM-DD"},
        {'t', "24:00:00", "hour"},
        {'t', "12:60:00", "minute"},
        {'t', "12:00:60", "second"},
        {'t', "12", "hh:mm:ss"},
        {'t', "", "hh:mm:ss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.field << " \"" << c.value << '"');
        // An unknown field letter would be treated as a time, so a new kind of field needs its own
        // branch here.
        const std::string reason = c.field == 'i'   ? loggerIdRefusal(c.value)
                                   : c.field == 'd' ? loggerDateRefusal(c.value)
                                                    : loggerTimeRefusal(c.value);
        EXPECT_NE(reason.find(c.cause), std::string::npos) << reason;
    }
    // An empty reason means the value is accepted.
    EXPECT_EQ(loggerIdRefusal("ABCDEFGHIJKLMNOPQRST"), "");
    EXPECT_EQ(loggerDateRefusal("2024-02-29"), "");
    EXPECT_EQ(loggerTimeRefusal("23:59"), "");
}

// The pop-up and the message line carry the cause; an earlier "accepted" must not stay on the line.
TEST_F(SettingsTest, RefusalReplacesTheAcceptedMessage) {
    open(2);
    ui::SetCtrlVal(clockPage(), ID_FIELD, "GOOD");
    click(clockPage(), ID_OK);
    // An ASSERT, because without the accepted text on the line the refusal would have nothing to
    // replace.
    ASSERT_EQ(messageLine(), "Id set");
    ui::SetCtrlVal(clockPage(), ID_FIELD, "BAD ID");
    click(clockPage(), ID_OK);
    EXPECT_NE(messageLine().find("blank"), std::string::npos) << messageLine();
    EXPECT_NE(ui::PopupLog().back().message.find("blank"), std::string::npos);

    edit(clockPage(), CLOCK_DATE, "2021-03-04");
    edit(clockPage(), CLOCK_TIME, "08:00:00");
    click(clockPage(), CLOCK_OK);
    ASSERT_EQ(messageLine(), "Clock set");
    // The time stays at the accepted 08:00:00, so the cause can come from the date alone.
    edit(clockPage(), CLOCK_DATE, "2023-02-30");
    click(clockPage(), CLOCK_OK);
    EXPECT_NE(messageLine().find("day does not exist"), std::string::npos) << messageLine();
    EXPECT_NE(ui::PopupLog().back().message.find("day does not exist"), std::string::npos);
    closeLoggerSetDialog();
}
