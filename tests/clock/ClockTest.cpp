// Device clock: encoding, decoding, texts in the three date orders, the ends of the range.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "clock/Clock.h"
#include "local/Local.h"
#include "platform/Ui.h"

namespace {

struct Fields {
    int32_t year, month, day, hour, minute, second;
};

Fields decode(uint32_t value) {
    Fields f{};
    cRtc2BRtc(value, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
    return f;
}

int32_t encode(const std::string& date, const std::string& time) {
    int32_t result = 12345;
    const int32_t returned = rtc2CRtc(date, time, &result);
    EXPECT_EQ(returned, result);
    return result;
}

class ClockTest : public ::testing::Test {
  protected:
    void SetUp() override { local.dateFormat = 2; }
    void TearDown() override {
        local.dateFormat = 0;
        ui::SetClockOverride({});
    }
};

TEST_F(ClockTest, DecodesCalendarFields) {
    struct Case {
        uint32_t value;
        Fields expected;
    };
    const Case cases[] = {
        {0, {2010, 1, 1, 0, 0, 0}},
        {86399, {2010, 1, 1, 23, 59, 59}},
        {86400, {2010, 1, 2, 0, 0, 0}},
        {68169600, {2012, 2, 29, 0, 0, 0}},
        {254493015, {2018, 1, 24, 12, 30, 15}},
        {2871676799u, {2100, 12, 31, 23, 59, 59}},
        // Past the end of 2100 the fields collapse rather than run on.
        {2871676800u, {2100, 0, 0, 0, 0, 0}},
        {0xFFFFFFFFu, {2100, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Fields f = decode(c.value);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(f.year, c.expected.year);
        EXPECT_EQ(f.month, c.expected.month);
        EXPECT_EQ(f.day, c.expected.day);
        EXPECT_EQ(f.hour, c.expected.hour);
        EXPECT_EQ(f.minute, c.expected.minute);
        EXPECT_EQ(f.second, c.expected.second);
    }
}

TEST_F(ClockTest, EncodesDateAndTimeTexts) {
    struct Case {
        const char* date;
        const char* time;
        int32_t expected;
    };
    const Case cases[] = {
        {"2010-01-01", "00:00:00", 0},
        {"2010-01-01", "23:59:59", 86399},
        {"2012-02-29", "00:00:00", 68169600},
        {"2018-01-24", "12:30:15", 254493015},
        {"2018/01/24", "12:30:15", 254493015},                  // slashes work like hyphens
        {"//2018--01/-24/", "12::30:15:", 254493015},           // separator runs and ends
        {"2018-00-24", "12:30:15", 254493015},                  // month 0 counts like January
        {"2017-13-24", "12:30:15", 254493015},                  // month 13 is January of the next year
        {"2100-12-31", "23:59:59", 2871676799 - 4294967296LL},  // 32-bit signed result
        {"2009-12-31", "12:00:00", -43200},                     // before 2010: time of day minus a day
        {"1999-06-15", "00:00:00", -86400},
        {"2010-01-02", "", 86400},                 // missing fields count as 0
        {"2010-01", "01:00", 0 - 86400 + 3600},    // no day: day 0 is the day before day 1
        {"2010-01-02", "1h:2m:3s", 86400 + 3723},  // a field ends at its first non-digit
        {"2010-01-x2", "00:00:00", -86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        EXPECT_EQ(encode(c.date, c.time), c.expected);
    }
}

TEST_F(ClockTest, DayNumbers) {
    EXPECT_EQ(bRtc2Days(2010, 1, 1), 1);
    EXPECT_EQ(bRtc2Days(2011, 1, 1), 366);
    EXPECT_EQ(bRtc2Days(2009, 12, 31), 0);
    EXPECT_EQ(bRtc2Days(1900, 5, 5), 0);
    // 2100 is a common year: 2100-03-01 follows 2100-02-28.
    EXPECT_EQ(bRtc2Days(2100, 3, 1) - bRtc2Days(2100, 2, 28), 1);
    EXPECT_EQ(bRtc2Days(2400, 3, 1) - bRtc2Days(2400, 2, 28), 2);
}

// Every day of the decodable range, at its last second, survives text and back.
TEST_F(ClockTest, EveryDayRoundTripsThroughTexts) {
    for (uint32_t day = 0; day * 86400u + 86399u <= lastDecodableDeviceTime; ++day) {
        const uint32_t value = day * 86400u + 86399u;
        std::string date, time;
        cRtc2Rtc(value, &date, &time);
        ASSERT_EQ(static_cast<uint32_t>(encode(date, time)), value) << date << " " << time;
    }
}

TEST_F(ClockTest, TextsFollowTheDateOrder) {
    struct Case {
        uint8_t dateFormat;
        const char* date;
    };
    const Case cases[] = {{2, "2018-01-24"}, {1, "24-01-2018"}, {0, "01-24-2018"}, {7, "01-24-2018"}};
    for (const Case& c : cases) {
        local.dateFormat = c.dateFormat;
        std::string date, time;
        cRtc2Rtc(254493015, &date, &time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, "12:30:15");
        EXPECT_EQ(encode(date, time), 254493015) << "format " << int(c.dateFormat);
    }
    local.dateFormat = 2;
    std::string date, time;
    cRtc2Rtc(2871676800u, &date, &time);
    EXPECT_EQ(date, "2100-00-00");
    EXPECT_EQ(time, "00:00:00");
}

TEST_F(ClockTest, TodayInTheDateOrder) {
    ui::SetClockOverride([] { return ui::LocalDateTime{2018, 1, 24, 12, 30, 15}; });
    const std::pair<uint8_t, const char*> cases[] = {{2, "2018-01-24"}, {1, "24-01-2018"}, {0, "01-24-2018"}};
    for (const auto& [format, expected] : cases) {
        local.dateFormat = format;
        EXPECT_EQ(dateStr(), expected);
    }
}

// The computer's clock in the zone in force: an odd offset shows a clock read in the wrong zone.
TEST_F(ClockTest, NowIsTheLocalTimeOfTheZoneInForce) {
    const char* kept = std::getenv("TZ");
    const std::string before = kept ? kept : "";
    ::setenv("TZ", "XYZ-5:45", 1);
    ::tzset();
    ui::LocalDateTime now{};
    std::tm expected{};
    for (int attempt = 0; attempt < 3; ++attempt) {  // both read within one second
        const std::time_t shifted = std::time(nullptr) + 5 * 3600 + 45 * 60;
        now = ui::Now();
        gmtime_r(&shifted, &expected);
        if (expected.tm_sec == now.second) break;
    }
    if (kept) {
        ::setenv("TZ", before.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_EQ(std::vector<int>({now.year, now.month, now.day, now.hour, now.minute, now.second}),
              std::vector<int>({expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                                expected.tm_hour, expected.tm_min, expected.tm_sec}));
}

// Absurd texts must wrap quietly (the sanitizer build checks there is no signed overflow).
TEST_F(ClockTest, HugeFieldsDoNotOverflow) {
    const std::string huge = "99999999999999999999";
    const int32_t value = encode(huge + "-" + huge + "-" + huge, huge + ":" + huge + ":" + huge);
    (void)value;
    (void)bRtc2Days(2147483647, 2147483647, 2147483647);
    (void)bRtc2Days(2010, -2147483647 - 1, -2147483647 - 1);
    EXPECT_EQ(encode("2147483647-12-31", "23:59:59"), encode("2147483647/12/31", "23:59:59"));
}

}  // namespace
