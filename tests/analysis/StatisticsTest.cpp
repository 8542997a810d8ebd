// Statistics of a visible range against values worked out here by hand or by a plain loop.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "analysis/Statistics.h"

namespace {

// Checks recordsInRange, which turns a pair of positions into inclusive record indices, and the
// two ways to a ChannelStatistics: computeStatistics over a slice of an array, and addRecord,
// which extends a running result by one reading. Tables drive the range and limit cases, so a new
// case needs only a new row. The longer tests use seeded number sequences, which repeat exactly on
// every run, and compare addRecord first with a plain loop and then with computeStatistics.
struct RangeCase {
    const char* name;
    double from, to;
    int32_t count;
    bool any;
    int32_t first, last;
};

// Positions are on the scale of the record indices, so the ends round inwards: 1.4 to 6.6 gives
// records 2 to 6. From 3.2 to 3.8 the first candidate is 4 and the last 3, so nothing is in range.
// Where `any` is false, the two zeros are fillers.
const RangeCase rangeCases[] = {
    {"whole", 0.0, 9.0, 10, true, 0, 9},
    {"between records", 1.4, 6.6, 10, true, 2, 6},
    {"beyond both ends", -50.0, 400.0, 10, true, 0, 9},
    {"reversed", 6.6, 1.4, 10, true, 2, 6},
    {"between two records only", 3.2, 3.8, 10, false, 0, 0},
    {"left of the data", -5.0, -0.5, 10, false, 0, 0},
    {"right of the data", 9.5, 20.0, 10, false, 0, 0},
    {"one record", 2.9, 3.1, 10, true, 3, 3},
    {"empty store", 0.0, 9.0, 0, false, 0, 0},
};

TEST(RecordsInRange, TableOfRanges) {
    for (const RangeCase& c : rangeCases) {
        int32_t first = 0, last = 0;
        EXPECT_EQ(recordsInRange(c.from, c.to, c.count, &first, &last), c.any) << c.name;
        // With no record in range only the return value is checked; the indices carry no
        // expectation.
        if (!c.any) continue;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

// One row: the readings, the limits, and the expected result over all of them. `above` and `below`
// count records, the excursion fields count unbroken runs of such records, and `firstExcursion` is
// the index where the earliest run of either kind begins, -1 if there is none.
struct LimitCase {
    const char* name;
    std::vector<double> values;
    ChannelLimits limits;
    int32_t above, below;
    int32_t excursionsAbove, excursionsBelow;
    int32_t firstExcursion;
};

// The two flags switch the low and the high limit on, in the same order as the values that follow.
ChannelLimits both(double low, double high) {
    return {true, true, low, high};
}

// A reading equal to a limit is inside it. A run ends as soon as a record leaves that side, even
// straight to the other: 9, 1, 9 with limits 2 and 8 is two excursions above and one below.
const LimitCase limitCases[] = {
    {"no limits", {1, 50, -50}, ChannelLimits{}, 0, 0, 0, 0, -1},
    {"limits exactly met", {8, 2, 8, 2}, both(2, 8), 0, 0, 0, 0, -1},
    {"first record above", {9, 5, 5}, both(2, 8), 1, 0, 1, 0, 0},
    {"last record below", {5, 5, 1}, both(2, 8), 0, 1, 0, 1, 2},
    {"one run is one excursion", {5, 9, 9, 9, 5}, both(2, 8), 3, 0, 1, 0, 1},
    {"two runs above, one below", {9, 5, 9, 9, 1, 1}, both(2, 8), 3, 2, 2, 1, 0},
    {"above straight into below", {9, 1, 9}, both(2, 8), 2, 1, 2, 1, 0},
    {"high limit only", {9, 1, 9}, ChannelLimits{false, true, 0, 8}, 2, 0, 2, 0, 0},
    {"low limit only", {9, 1, 9}, ChannelLimits{true, false, 2, 0}, 0, 1, 0, 1, 1},
};

TEST(ComputeStatistics, LimitsAndExcursions) {
    for (const LimitCase& c : limitCases) {
        const auto n = static_cast<int32_t>(c.values.size());
        // The last index is inclusive, hence n - 1.
        ChannelStatistics s = computeStatistics(c.values.data(), 0, n - 1, c.limits);
        EXPECT_EQ(s.recordsAbove, c.above) << c.name;
        EXPECT_EQ(s.recordsBelow, c.below) << c.name;
        EXPECT_EQ(s.excursionsAbove, c.excursionsAbove) << c.name;
        EXPECT_EQ(s.excursionsBelow, c.excursionsBelow) << c.name;
        EXPECT_EQ(s.firstExcursionIndex, c.firstExcursion) << c.name;
        // Time outside a limit is records times the sampling interval: three records above at 60 s
        // give 180 s.
        EXPECT_DOUBLE_EQ(s.secondsAbove(60.0), 60.0 * c.above) << c.name;
        EXPECT_DOUBLE_EQ(s.secondsBelow(60.0), 60.0 * c.below) << c.name;
    }
}

TEST(ComputeStatistics, MinimumMaximumMeanOfASubrange) {
    const std::vector<double> v{7, 3, 9, 3, 9, 1, 4};
    // Records 1 to 4: the first 3 and the first 9 are reported.
    ChannelStatistics s = computeStatistics(v.data(), 1, 4, ChannelLimits{});
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.minimum, 3);
    // Indices count from the start of the array, not of the range; relative to the range this
    // would be 0.
    EXPECT_EQ(s.minimumIndex, 1);
    EXPECT_EQ(s.maximum, 9);
    EXPECT_EQ(s.maximumIndex, 2);
    EXPECT_DOUBLE_EQ(s.mean(), (3 + 9 + 3 + 9) / 4.0);
}

TEST(ComputeStatistics, ScaleAppliesToValuesAndLimits) {
    const std::vector<double> v{1.0, 1.013, 0.99};
    // The limit is in scaled units: the readings become 1000, 1013 and 990, and only 1013 exceeds
    // 1000. Compared unscaled, none would.
    ChannelStatistics s = computeStatistics(v.data(), 0, 2, ChannelLimits{false, true, 0, 1000}, 1000.0);
    EXPECT_DOUBLE_EQ(s.maximum, 1013.0);
    EXPECT_EQ(s.recordsAbove, 1);
    EXPECT_EQ(s.firstExcursionIndex, 1);
}

TEST(ComputeStatistics, ARangeStartingInsideAnExcursionCountsItFromTheFirstRecordShown) {
    const std::vector<double> v{9, 9, 9, 5, 9};
    ChannelStatistics s = computeStatistics(v.data(), 1, 4, both(2, 8));
    // Records 1 to 4 are 9, 9, 5, 9. The run already under way at record 1 counts as one
    // excursion, the 9 at record 4 as the second.
    EXPECT_EQ(s.excursionsAbove, 2);
    EXPECT_EQ(s.firstExcursionIndex, 1);
    EXPECT_EQ(s.recordsAbove, 3);
}

TEST(ComputeStatistics, NothingInAnEmptyRange) {
    const std::vector<double> v{1, 2};
    // A last index before the first means an empty range; the next line expects the same count of
    // 0 for a null array, whatever the indices.
    EXPECT_EQ(computeStatistics(v.data(), 1, 0, ChannelLimits{}).count, 0);
    EXPECT_EQ(computeStatistics(nullptr, 0, 1, ChannelLimits{}).count, 0);
}

TEST(AddRecord, LiveReadingsOneAtATimeMatchTheWholePass) {
    // A pseudo-random walk that crosses both limits many times.
    std::vector<double> v;
    double x = 5.0;
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Each step lies between -1.00 and 1.00. The shift takes the upper bits because the low
        // bits of this kind of generator repeat after short periods.
        x += static_cast<double>((seed >> 16) % 201) / 100.0 - 1.0;
        v.push_back(x);
    }
    const ChannelLimits limits = both(0.0, 10.0);
    ChannelStatistics live;
    for (int32_t i = 0; i < static_cast<int32_t>(v.size()); ++i) {
        addRecord(live, limits, i, v[i]);
        // The reference loop starts again from record 0, so it runs only at every 97th record to
        // keep the cost down.
        if (i % 97 != 0) continue;
        // Independent reference: a plain loop over the records so far.
        double lo = v[0], hi = v[0], sum = 0;
        int32_t above = 0, below = 0, runsAbove = 0, runsBelow = 0;
        for (int32_t k = 0; k <= i; ++k) {
            lo = std::min(lo, v[k]);
            hi = std::max(hi, v[k]);
            sum += v[k];
            above += v[k] > 10.0;
            below += v[k] < 0.0;
            // A run starts where a record is above and the one before is not. The k == 0 test must
            // come first, as it keeps v[k - 1] from being read before the array.
            runsAbove += v[k] > 10.0 && (k == 0 || v[k - 1] <= 10.0);
            runsBelow += v[k] < 0.0 && (k == 0 || v[k - 1] >= 0.0);
        }
        ASSERT_EQ(live.count, i + 1);
        ASSERT_EQ(live.minimum, lo);
        ASSERT_EQ(live.maximum, hi);
        ASSERT_NEAR(live.mean(), sum / (i + 1), 1e-9);
        ASSERT_EQ(live.recordsAbove, above);
        ASSERT_EQ(live.recordsBelow, below);
        ASSERT_EQ(live.excursionsAbove, runsAbove);
        ASSERT_EQ(live.excursionsBelow, runsBelow);
    }
    // Makes sure the walk really left the limits more than once on each side; otherwise the
    // comparisons could agree on zeros.
    EXPECT_GT(live.excursionsAbove, 1);
    EXPECT_GT(live.excursionsBelow, 1);
}

// The whole pass is the same as adding the records one by one, gaps included.
TEST(ComputeStatistics, EqualsAddingTheRecordsOneByOne) {
    std::vector<double> v;
    uint32_t seed = 777;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Records 5, 216, 427 and so on are gaps; the others lie between -1.00 and 10.99, which
        // doubled below crosses both 0 and 10.
        v.push_back(i % 211 == 5 ? std::numeric_limits<double>::quiet_NaN()
                                 : ((seed >> 16) % 1200) / 100.0 - 1.0);
    }
    v[0] = 4.0;
    v[1] = 4.0;  // equal values: the first keeps the index
    for (const ChannelLimits& limits :
         {ChannelLimits{}, both(0.0, 10.0), ChannelLimits{false, true, 0, 3.0}}) {
        // The whole array, a range holding nothing but a gap, and one starting right after that
        // gap.
        for (const auto& [first, last] : {std::pair{0, 2999}, std::pair{5, 5}, std::pair{6, 1500}}) {
            ChannelStatistics one;
            // addRecord takes readings already scaled, so the factor given to computeStatistics is
            // applied here by hand.
            for (int32_t i = first; i <= last; ++i) addRecord(one, limits, i, v[i] * 2.0);
            const ChannelStatistics whole = computeStatistics(v.data(), first, last, limits, 2.0);
            EXPECT_EQ(whole.count, one.count);
            EXPECT_EQ(whole.minimum, one.minimum);
            EXPECT_EQ(whole.minimumIndex, one.minimumIndex);
            EXPECT_EQ(whole.maximum, one.maximum);
            EXPECT_EQ(whole.maximumIndex, one.maximumIndex);
            // Exact equality is intended: rounding depends on the order of additions, so a pass
            // that summed in another order could fail here.
            EXPECT_EQ(whole.sum, one.sum);
            EXPECT_EQ(whole.recordsAbove, one.recordsAbove);
            EXPECT_EQ(whole.recordsBelow, one.recordsBelow);
            EXPECT_EQ(whole.excursionsAbove, one.excursionsAbove);
            EXPECT_EQ(whole.excursionsBelow, one.excursionsBelow);
            EXPECT_EQ(whole.firstExcursionIndex, one.firstExcursionIndex);
            EXPECT_EQ(whole.lastIndex, one.lastIndex);
            EXPECT_EQ(whole.lastAbove, one.lastAbove);
            EXPECT_EQ(whole.lastBelow, one.lastBelow);
        }
    }
}

// The gap is not counted as a record, yet it splits the run: 11, gap, 11 gives two records and two
// excursions, where 11, 11 would give one.
TEST(AddRecord, AGapEndsAnExcursion) {
    ChannelStatistics s;
    const ChannelLimits limits = both(0, 10);
    addRecord(s, limits, 0, 11);
    addRecord(s, limits, 1, std::numeric_limits<double>::quiet_NaN());
    addRecord(s, limits, 2, 11);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.excursionsAbove, 2);
}

}  // namespace
