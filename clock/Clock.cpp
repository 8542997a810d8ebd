// The logger's clock: seconds since 2010-01-01 00:00:00 and its date and time texts.

#include "clock/Clock.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "local/Local.h"
#include "platform/Ui.h"

namespace {

// Common year first, then leap year.
constexpr uint8_t monthLengths[24] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31,
                                      31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr int32_t firstYear = 2010;
constexpr int32_t lastYear = 2100;
constexpr uint32_t secondsPerDay = 86400;

bool isLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int64_t year, int month) {  // month 1..12
    // The leap half of the table starts at index 12: February 2012 reads entry 12 + 2 - 1 = 13,
    // which is 29. The month is not checked, so callers must keep it within 1 to 12.
    return monthLengths[(isLeapYear(year) ? 12 : 0) + month - 1];
}

// Leap years in [1, year).
int64_t leapYearsBefore(int64_t year) {
    // Working from the year before keeps `year` itself out of the count: for 2013, 503 - 20 + 5 =
    // 488.
    const int64_t y = year - 1;
    return y / 4 - y / 100 + y / 400;
}

// Days from 2010-01-01 to January 1st of `year` (year >= 2010).
int64_t daysBeforeYear(int64_t year) {
    // The difference of the two counts is the number of leap days since 2010. For 2013 that is 365
    // * 3 + 488 - 487 = 1096, the extra day being that of 2012.
    return 365 * (year - firstYear) + leapYearsBefore(year) - leapYearsBefore(firstYear);
}

// Up to three decimal fields of `text`, split at runs of any character in `separators`. A field is
// read up to its first non-digit; missing fields stay 0. Values saturate instead of overflowing.
void splitFields(const std::string& text, const char* separators, int32_t fields[3]) {
    auto isSeparator = [separators](char c) {
        for (const char* s = separators; *s != '\0'; ++s) {
            if (*s == c) return true;
        }
        return false;
    };
    fields[0] = fields[1] = fields[2] = 0;
    std::size_t pos = 0;
    for (int f = 0; f < 3; ++f) {
        while (pos < text.size() && isSeparator(text[pos])) ++pos;
        // Text that ends early leaves the remaining fields at the 0 set above, so "12:30" gives
        // 12, 30, 0.
        if (pos >= text.size()) return;
        const std::size_t end = text.find_first_of(separators, pos);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        std::size_t i = pos;
        while (i < stop && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i < stop && text[i] == '+') ++i;
        int64_t value = 0;
        for (; i < stop && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
            // Capping after each digit keeps the next multiplication by ten well inside 64 bits,
            // however long the run of digits is.
            if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
        }
        fields[f] = static_cast<int32_t>(value);
        // Continues from the separator, not from where the digits ended, so trailing junk such as
        // the "x" in "12x:30" is skipped with its field.
        pos = stop;
    }
}

std::string formatFields(const char* format, int a, int b, int c) {
    // Widths in the format are minimums, but even three full 32-bit numbers with their signs and
    // two separators fit in 48 characters.
    char text[48];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

// The day number counts from 1: 2010-01-01 gives 1, and rtc2CRtc subtracts that one again. Month
// 14 of 2011 is carried to February 2012: 13 months before it make one year and one month, so day
// 1 gives 730 + 31 + 1 = 762.
int32_t bRtc2Days(int32_t year, int32_t month, int32_t day) {
    if (year < firstYear) return 0;
    // Month 0 (and below) counts like January; months past 12 run on into the following years.
    const int64_t monthsBefore = month > 1 ? static_cast<int64_t>(month) - 1 : 0;
    const int64_t y = year + monthsBefore / 12;
    const int months = static_cast<int>(monthsBefore % 12);
    int64_t days = daysBeforeYear(y);
    for (int m = 1; m <= months; ++m) days += monthLength(y, m);
    // The day is added unchecked, so February 30 runs on into March.
    days += day;
    // Out-of-range input wraps like the 32-bit arithmetic it feeds.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(days)));
}

// Reads the date in the configured order and returns the seconds, also storing them when `result`
// is not null. Nothing is refused: missing or unreadable fields count as 0. 2010-01-02 01:00:00 is
// day 2, less one is 1, then 25 hours, 1500 minutes and 90000 seconds.
int32_t rtc2CRtc(const std::string& dateText, const std::string& timeText, int32_t* result) {
    int32_t date[3];
    int32_t time[3];
    splitFields(dateText, "/-", date);
    splitFields(timeText, ":", time);
    int32_t year = 0, month = 0, day = 0;
    // The field order must match the one cRtc2Rtc writes for the same setting, or a text it
    // produced would be read back as another date.
    switch (local.dateFormat) {
        case 2:
            year = date[0], month = date[1], day = date[2];
            break;
        case 1:
            day = date[0], month = date[1], year = date[2];
            break;
        default:
            month = date[0], day = date[1], year = date[2];
            break;
    }
    // The logger's own 32-bit arithmetic: wraps, and goes negative before 2010.
    uint32_t value = static_cast<uint32_t>(bRtc2Days(year, month, day)) - 1u;
    // Hours, minutes and seconds past their usual range carry upwards: hour 25 becomes 01:00 of
    // the next day.
    value = value * 24u + static_cast<uint32_t>(time[0]);
    value = value * 60u + static_cast<uint32_t>(time[1]);
    value = value * 60u + static_cast<uint32_t>(time[2]);
    const int32_t deviceTime = static_cast<int32_t>(value);
    if (result != nullptr) *result = deviceTime;
    return deviceTime;
}

void cRtc2BRtc(uint32_t value, int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
               int32_t* second) {
    // Past the limit the result is no real date: month and day are 0. Callers that need a valid
    // date must test the limit first, as isoDateTime does.
    if (value > lastDecodableDeviceTime) {
        *year = lastYear;
        *month = *day = *hour = *minute = *second = 0;
        return;
    }
    // Whole years, then whole months, are taken off until the rest fits inside the current one.
    // 90000 stays in January 2010, leaves one full day, hence day 2, and 3600 seconds, hence
    // 01:00:00.
    uint32_t rest = value;
    int32_t y = firstYear;
    for (; y <= lastYear; ++y) {
        const uint32_t yearSeconds = (isLeapYear(y) ? 366u : 365u) * secondsPerDay;
        if (rest < yearSeconds) break;
        rest -= yearSeconds;
    }
    int32_t m = 1;
    for (; m <= 12; ++m) {
        const uint32_t monthSeconds = static_cast<uint32_t>(monthLength(y, m)) * secondsPerDay;
        if (rest < monthSeconds) break;
        rest -= monthSeconds;
    }
    *year = y;
    *month = m;
    *day = static_cast<int32_t>(rest / secondsPerDay) + 1;
    rest %= secondsPerDay;
    *hour = static_cast<int32_t>(rest / 3600);
    *minute = static_cast<int32_t>(rest % 3600 / 60);
    *second = static_cast<int32_t>(rest % 60);
}

// Either text pointer may be null to skip that text. An `order` of 0 to 2 overrides the configured
// date order; any other value falls back to it.
void cRtc2Rtc(uint32_t value, std::string* dateText, std::string* timeText, int order) {
    int32_t year, month, day, hour, minute, second;
    cRtc2BRtc(value, &year, &month, &day, &hour, &minute, &second);
    if (dateText != nullptr) {
        switch (order >= 0 && order <= 2 ? order : local.dateFormat) {
            case 2:
                *dateText = formatFields("%4d-%02d-%02d", year, month, day);
                break;
            case 1:
                *dateText = formatFields("%02d-%02d-%4d", day, month, year);
                break;
            default:
                *dateText = formatFields("%02d-%02d-%4d", month, day, year);
                break;
        }
    }
    if (timeText != nullptr) *timeText = formatFields("%02d:%02d:%02d", hour, minute, second);
}

namespace {
// "MM-DD-YYYY" in the configured order.
std::string orderedDate(const std::string& today, int order = -1) {
    // The fixed positions below hold only for a ten-character date, so text of another length is
    // passed through unchanged.
    if (today.size() != 10) return today;
    const std::string month = today.substr(0, 2);
    const std::string day = today.substr(3, 2);
    const std::string year = today.substr(6, 4);
    switch (order >= 0 && order <= 2 ? order : local.dateFormat) {
        case 2:
            return year + "-" + month + "-" + day;
        case 1:
            return day + "-" + month + "-" + year;
        default:
            return today;
    }
}
}  // namespace

std::string dateStr(int order) {
    return orderedDate(ui::DateStr(), order);
}

void nowTexts(std::string* dateText, std::string* timeText) {
    // One reading of the clock serves both texts, so the date and time cannot fall on different
    // sides of midnight.
    const ui::LocalDateTime now = ui::Now();
    if (dateText != nullptr) {
        char today[32];
        std::snprintf(today, sizeof today, "%02d-%02d-%04d", now.month, now.day, now.year);
        *dateText = orderedDate(today);
    }
    if (timeText != nullptr) *timeText = formatFields("%02d:%02d:%02d", now.hour, now.minute, now.second);
}

std::string dateTimeNow() {
    std::string date, time;
    nowTexts(&date, &time);
    return date + " " + time;
}

std::string isoDateTime(uint32_t value, const std::string& offset) {
    // The empty text lets a caller tell an undecodable time from a date; statusJson prints it as
    // null.
    if (value > lastDecodableDeviceTime) return {};
    int32_t year, month, day, hour, minute, second;
    cRtc2BRtc(value, &year, &month, &day, &hour, &minute, &second);
    // Year first whatever the configured date order, so scripts read the same form everywhere. The
    // offset is appended as given; the time is not shifted by it.
    return formatFields("%04d-%02d-%02d", year, month, day) + "T" +
           formatFields("%02d:%02d:%02d", hour, minute, second) + offset;
}
