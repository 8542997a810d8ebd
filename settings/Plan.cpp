// The recording plan, the identifier and the clock as the logger will take them: checked and
// made the arguments of the next commands, for the settings dialog and the command-line tool
// alike.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "clock/Clock.h"
#include "data/Store.h"
#include "link/Link.h"
#include "local/Local.h"
#include "model/Models.h"
#include "settings/LoggerSettings.h"
#include "state/AppState.h"

namespace {

constexpr std::size_t maxLoggerIdLength = 20;
constexpr int firstLoggerYear = 2010;
constexpr int lastLoggerYear = 2100;

// The fraction is dropped before scaling, so 30.7 gives 300 and -0.5 gives 0. Infinity and NaN
// give 0 because casting them to an integer would be undefined.
int32_t alarmTenths(double limit) {
    if (!std::isfinite(limit)) return 0;
    const double whole = std::trunc(limit);
    // The field's own range keeps far inside this; a corrupt value must not overflow the cast.
    if (whole > 100000000.0 || whole < -100000000.0) return 0;
    return static_cast<int32_t>(whole) * 10;
}

// Up to three fields of 1 to 4 digits, separated by single characters from `separators`, with
// blanks allowed only around the whole text. Returns the number of fields, 0 when malformed.
int splitDigits(std::string_view text, std::string_view separators, int (&fields)[3]) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 0;
    // A first non-blank exists here, so the search for the last one cannot fail.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    int count = 0;
    std::size_t pos = 0;
    while (true) {
        // Tested before the next field is stored, so a fourth field is refused instead of being
        // written past the end of the array.
        if (count == 3) return 0;
        const std::size_t end = text.find_first_of(separators, pos);
        const std::string_view field = text.substr(pos, end == std::string_view::npos ? end : end - pos);
        // An empty field catches doubled, leading and trailing separators: "12:" yields 12, then
        // an empty rest, and the whole text is refused. Four digits at most keep the value at 9999
        // or below.
        if (field.empty() || field.size() > 4) return 0;
        int value = 0;
        for (char c : field) {
            if (c < '0' || c > '9') return 0;
            value = value * 10 + (c - '0');
        }
        fields[count++] = value;
        if (end == std::string_view::npos) return count;
        pos = end + 1;
    }
}

bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already lie in 1 to 12, because it indexes the table; dateRefusal checks it
// first.
int daysInMonth(int year, int month) {
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

const char* datePatternText() {
    switch (local.dateFormat) {
        case 2:
            return "YYYY-MM-DD";
        case 1:
            return "DD-MM-YYYY";
        default:
            return "MM-DD-YYYY";
    }
}

// Each refusal names its own cause: a user who typed 2023-02-30 must learn that the day does not
// exist, not that the year is out of range.
std::string dateRefusal(const std::string& text) {
    // Both separators are accepted whatever the date format, even mixed, while the order of the
    // fields follows local.dateFormat strictly.
    int f[3] = {};
    if (splitDigits(text, "-/", f) != 3) {
        return textOr("ERRDateForm") + ' ' + datePatternText() + '.';
    }
    int year = 0, month = 0, day = 0;
    switch (local.dateFormat) {
        case 2:
            year = f[0], month = f[1], day = f[2];
            break;
        case 1:
            day = f[0], month = f[1], year = f[2];
            break;
        default:
            month = f[0], day = f[1], year = f[2];
            break;
    }
    if (year < firstLoggerYear || year > lastLoggerYear) {
        return textOr("ERRDateTime");
    }
    if (month < 1 || month > 12) return textOr("ERRDateMonth");
    // By now year and month are in range, as daysInMonth needs. 2024-02-29 passes; 2100-02-29 is
    // refused, since 2100 divides by 100 but not by 400.
    if (day < 1 || day > daysInMonth(year, month)) {
        return textOr("ERRDateDay");
    }
    return {};
}

std::string timeRefusal(const std::string& text) {
    int f[3] = {};
    const int count = splitDigits(text, ":", f);
    // One field alone is not a time; two are enough, and the seconds may be left out. No lower
    // bounds are needed below, as splitDigits accepts no minus sign.
    if (count < 2) return textOr("ERRTimeForm");
    if (f[0] > 23) return textOr("ERRTimeHour");
    if (f[1] > 59) return textOr("ERRTimeMinute");
    if (count == 3 && f[2] > 59) return textOr("ERRTimeSecond");
    return {};
}

bool inRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

}  // namespace

const char* loggerDatePatternText() {
    return datePatternText();
}

// The whole text is scanned before a cause is chosen, so the answer depends on the order of the
// tests below and not on which character comes first: a text with both a blank and a tab is
// reported for the tab, a control character.
std::string loggerIdRefusal(const std::string& id) {
    if (id.empty()) return textOr("ERRIdEmpty");
    bool blank = false, control = false, notAscii = false;
    for (char c : id) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
        // character; the cast keeps it above 0x7F.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            blank = true;
        else if (byte < ' ' || byte == 0x7F)
            control = true;
        else if (byte > 0x7F)
            notAscii = true;
    }
    if (control) {
        return textOr("ERRIdControl");
    }
    if (blank) return textOr("ERRIdBlank");
    if (notAscii) {
        return textOr("ERRIdNotAscii");
    }
    // The size counts bytes, which equals characters here because anything outside ASCII has been
    // refused above. Twenty pass, twenty-one do not.
    if (id.size() > maxLoggerIdLength) {
        return textOr("ERRIdLong");
    }
    return {};
}

bool loggerIdAcceptable(const std::string& id) {
    return loggerIdRefusal(id).empty();
}

std::string loggerDateRefusal(const std::string& date) {
    return dateRefusal(date);
}
std::string loggerTimeRefusal(const std::string& time) {
    return timeRefusal(time);
}

bool loggerDateTimeAcceptable(const std::string& date, const std::string& time) {
    return dateRefusal(date).empty() && timeRefusal(time).empty();
}

bool startModeOffered(int mode) {
    if (mode == 1 || mode == 2 || mode == 3 || mode == 21) return true;
    // Models with the alarm start list code 5 only from the firmware that has it; the others keep
    // the layout's full list.
    if (mode == 5) return !model::modelOf(linkState.deviceType).settings.alarmStart || hasAlarmStart();
    // Other codes, such as 0, 4 or 20, are refused, so a mode above 20 that gets past this test
    // can only be 21.
    return false;
}

// The checks run in a fixed order and the first failure is returned. Nothing is written to
// pendingSettings or app until the last check, on the channels, has passed, so new checks belong
// above that point.
PlanRefusal captureRecordingPlan(const RecordingChoice& c) {
    PlanRefusal refusal;
    if (!inRange(c.points, planPointsMin, planPointsMax)) {
        refusal.field = PlanField::Points;
        return refusal;
    }
    // An interval of 0 would have the logger record nothing at all.
    if (!inRange(c.hours, 0, planHoursMax) || !inRange(c.minutes, 0, planMinutesMax) ||
        !inRange(c.seconds, 0, planSecondsMax) || c.hours + c.minutes + c.seconds == 0) {
        // The sum is reached only with all three fields in range, so it is zero just when each of
        // them is zero.
        refusal.field = PlanField::Interval;
        return refusal;
    }
    if (!startModeOffered(c.startMode)) {
        refusal.field = PlanField::StartMode;
        return refusal;
    }
    if (c.unit != 'M' && c.unit != 'I') {
        refusal.field = PlanField::Unit;
        return refusal;
    }
    // All four limits are checked, including those whose switch is off, because all four are
    // stored below.
    for (int i = 0; i < 4; ++i) {
        const double limit = c.alarmLimit[i];
        // NaN compares false with both bounds and would slip through without the isfinite test.
        if (!std::isfinite(limit) || limit < alarmLimitMin || limit > alarmLimitMax) {
            refusal.field = PlanField::AlarmLimit;
            refusal.alarmIndex = i;
            return refusal;
        }
    }
    // Holds the mode code itself, unless mode 21 replaces it with the converted date and time.
    int32_t start = c.startMode;
    if (c.startMode > 20) {
        // Date and time are both judged before returning, so the caller can show both reasons at
        // once.
        refusal.dateReason = dateRefusal(c.startDate);
        refusal.timeReason = timeRefusal(c.startTime);
        if (!refusal.dateReason.empty() || !refusal.timeReason.empty()) {
            refusal.field = PlanField::StartDateTime;
            return refusal;
        }
        rtc2CRtc(c.startDate, c.startTime, &start);
    }
    // Switches of channels the model lacks do not count, whatever they show.
    int32_t channels = c.recordChannel[0] ? 1 : 0;
    // Channel 1 is taken without asking the model's mask. With all three chosen and a mask of
    // 0x03, the result is 1 + 2 = 3.
    if (store.liveChannelMask & 0x02) channels += (c.recordChannel[1] ? 1 : 0) << 1;
    if (store.liveChannelMask & 0x04) channels += (c.recordChannel[2] ? 1 : 0) << 2;
    if (channels == 0) {
        refusal.field = PlanField::Channels;
        return refusal;
    }

    PendingSettings& p = pendingSettings;
    p.settingsPoints = c.points;
    // In seconds: 1 h 1 min 5 s gives (60 + 1) * 60 + 5 = 3665. The largest plan, 99:59:59, gives
    // 359999 and fits easily.
    p.settingsInterval = (c.hours * 60 + c.minutes) * 60 + c.seconds;
    p.startMode = static_cast<int8_t>(c.startMode);
    p.settingsUnit = c.unit;
    p.settingsChannelMask = channels;
    if (c.startMode > 20) {
        p.startDateText = c.startDate;
        p.startTimeText = c.startTime;
    }
    p.settingsStart = start;
    app.settingsPending = true;

    // One bit per switch in the order of alarmSwitch: channel 1 high with channel 2 high gives 1 +
    // 4 = 5.
    p.alarmMask = (c.alarmSwitch[0] ? 1 : 0) + 2 * (c.alarmSwitch[1] ? 1 : 0) +
                  4 * (c.alarmSwitch[2] ? 1 : 0) + 8 * (c.alarmSwitch[3] ? 1 : 0);
    p.ch1HighAlarm = alarmTenths(c.alarmLimit[0]);
    p.ch1LowAlarm = alarmTenths(c.alarmLimit[1]);
    p.ch2HighAlarm = alarmTenths(c.alarmLimit[2]);
    p.ch2LowAlarm = alarmTenths(c.alarmLimit[3]);
    // With no switch on, the mask and limits are still stored, but no A request is raised here.
    if (p.alarmMask != 0) app.alarmPending = true;
    return refusal;
}

std::string captureIdentifier(const std::string& id, bool sleep) {
    std::string reason = loggerIdRefusal(id);
    // Leaves before anything is written, so an earlier accepted identifier stays queued.
    if (!reason.empty()) return reason;
    pendingSettings.sleepMode = sleep ? 1 : 0;
    pendingSettings.newLoggerId = id;
    app.idPending = true;
    return reason;
}

std::string captureClockFromPc() {
    std::string date, time;
    nowTexts(&date, &time);
    // The PC's clock passes the same test as typed text, so a PC set to a year before 2010 is
    // refused. The time is judged only when the date is fine, as one reason is returned.
    std::string reason = dateRefusal(date);
    if (reason.empty()) reason = timeRefusal(time);
    if (!reason.empty()) return reason;
    pendingSettings.clockDateText = date;
    pendingSettings.clockTimeText = time;
    app.clockPending = true;
    return reason;
}
