// Excursions as events, against runs worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/Excursions.h"

namespace {

TEST(Excursions, RunsBeyondEitherLimitWithTheirPeaks) {
    // Limits 2 and 8: three excursions; 8.00001 (a downloaded 8.0) sits on the limit and is none.
    const std::vector<double> values = {5, 9, 9.5, 9, 8.00001, 5, 1.5, 1, 1.5, 5, 9, 5, 8, 2};
    ChannelLimits limits;
    limits.hasLow = limits.hasHigh = true;
    limits.low = 2;
    limits.high = 8;
    const std::vector<Excursion> found = findExcursions(values.data(), 0, 13, limits, 1.0, 1);
    ASSERT_EQ(found.size(), 3u);
    const struct {
        bool above;
        int32_t first, last;
        double peak;
        int32_t peakIndex;
    } expected[] = {{true, 1, 3, 9.5, 2}, {false, 6, 8, 1, 7}, {true, 10, 10, 9, 10}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(found[k].above, expected[k].above);
        EXPECT_EQ(found[k].first, expected[k].first);
        EXPECT_EQ(found[k].last, expected[k].last);
        EXPECT_DOUBLE_EQ(found[k].peak, expected[k].peak);
        EXPECT_EQ(found[k].peakIndex, expected[k].peakIndex);
    }
    EXPECT_DOUBLE_EQ(found[0].seconds(60), 180.0);

    // Earliest, longest (the first of equal ones) and furthest beyond: 9.5 is 1.5 above 8.
    ExcursionSummary summary = summarizeExcursions(found, limits);
    EXPECT_EQ(summary.first, 0);
    EXPECT_EQ(summary.longest, 0);
    EXPECT_EQ(summary.worst, 0);
    // With the low limit at 4, the last record (2) is a fourth excursion and 1 is the worst.
    limits.low = 4;
    const std::vector<Excursion> more = findExcursions(values.data(), 0, 13, limits, 1.0, 1);
    ASSERT_EQ(more.size(), 4u);
    EXPECT_EQ(more[3].first, 13);
    summary = summarizeExcursions(more, limits);
    EXPECT_EQ(summary.longest, 0);
    EXPECT_EQ(summary.worst, 1);
}

TEST(Excursions, ARunEndsAtAGapAndAtTheEdgeOfTheRange) {
    const std::vector<double> values = {9, 9, NAN, 9, 9, 9};
    ChannelLimits limits;
    limits.hasHigh = true;
    limits.high = 8;
    const std::vector<Excursion> found = findExcursions(values.data(), 1, 4, limits);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, 1);
    EXPECT_EQ(found[0].last, 1);
    EXPECT_EQ(found[1].first, 3);
    EXPECT_EQ(found[1].last, 4);
    EXPECT_TRUE(findExcursions(values.data(), 0, 5, ChannelLimits{}).empty());
    EXPECT_EQ(summarizeExcursions({}, limits).worst, -1);
}

}  // namespace
