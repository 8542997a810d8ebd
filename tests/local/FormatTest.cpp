// One way to write numbers, durations and strings for scripts: the cases that used to read
// differently in the panel, the report, the export and the tool.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "local/Format.h"

namespace {

TEST(Format, NumbersDurationsAndStringsReadTheSameEverywhere) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } numbers[] = {
        {-0.04, 1, "0.0"},     {-0.0, 2, "0.00"},      {-0.05, 1, "-0.1"},
        {21.55, 2, "21.55"},   {1013.0, 0, "1013"},    {2.5, -1, "2"},
        {-5.19999, 1, "-5.2"}, {std::nan(""), 1, "-"}, {std::numeric_limits<double>::infinity(), 1, "-"},
    };
    for (const auto& n : numbers) EXPECT_EQ(fixedText(n.value, n.decimals), n.text) << n.value;

    const struct {
        double seconds;
        const char* text;
    } spans[] = {
        {3930, "1h 5min 30s"},
        {3900, "1h 5min"},
        {0, "0min 0s"},
        {59.6, "1min"},
        {90061, "1d 1h 1min 1s"},
        {-5, "0min 0s"},
        {std::nan(""), "0min 0s"},
    };
    for (const auto& s : spans) EXPECT_EQ(durationText(s.seconds), s.text) << s.seconds;

    EXPECT_EQ(jsonString("LAB\"1\"\t\\"), "\"LAB\\\"1\\\"\\u0009\\\\\"");
    EXPECT_EQ(jsonString("\xB5"), "\"\xC2\xB5\"");  // a Latin-1 byte becomes its UTF-8
    EXPECT_EQ(jsonString("°C"), "\"°C\"");          // UTF-8 stays as it is
}

TEST(Format, NumbersKeepTheFullStopUnderACommaLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(fixedText(1.25, 2), "1.25");
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
