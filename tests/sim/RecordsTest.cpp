// The simulated readings: plausible for each model, smooth, and reproducible from the seed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "model/Models.h"
#include "sim/Simulator.h"

using namespace meltrix::sim;

namespace {

// Bounds are inclusive and in the simulator's raw integer units, before any scaling to display
// units, so 150 as a temperature means 15.0.
struct Range {
    int32_t low;
    int32_t high;
};

// Doubles as the mark for a field the model lacks: with both bounds 0 the field must be exactly 0
// in every record, and the zero upper bound skips the movement check.
constexpr Range none{0, 0};
constexpr Range temperature{150, 280};  // tenths of a degree C
constexpr Range humidity{350, 560};
constexpr Range carbonDioxide{600, 1000};
constexpr Range oxygen{2070, 2120};  // hundredths
constexpr Range gasTenths{5, 65};
constexpr Range pressure{1000, 1025};
constexpr Range freezer{-220, -150};

}  // namespace

TEST(SimulatorRecords, ValuesArePlausibleAndSmoothForEveryModel) {
    // Indexed by device type minus 1, so it needs one row for each model up to modelCount. Columns
    // follow the raw field order: type 5 has carbon dioxide in field 1 and temperature in field 2.
    const std::array<Range, 5> expected[] = {
        {temperature, none, none, none, none},
        {temperature, humidity, none, none, none},
        {temperature, humidity, none, none, none},
        {temperature, humidity, carbonDioxide, none, none},
        {carbonDioxide, temperature, humidity, none, none},
        {carbonDioxide, none, none, none, none},
        {oxygen, gasTenths, temperature, humidity, pressure},
        {temperature, humidity, temperature, none, none},
        {temperature, freezer, none, none, none},
        {carbonDioxide, gasTenths, temperature, humidity, pressure},
    };
    for (int type = 1; type <= model::modelCount; ++type) {
        SCOPED_TRACE(type);
        Config config;
        config.deviceType = type;
        const auto& ranges = expected[type - 1];
        // Record 0 is its own predecessor, so the first step compares equal and the extremes start
        // from a real reading.
        RawFields previous = recordFields(config, 0);
        std::array<int32_t, 5> lowest = previous;
        std::array<int32_t, 5> highest = previous;
        for (uint32_t i = 0; i < 3000; ++i) {
            const RawFields fields = recordFields(config, i);
            for (size_t f = 0; f < 5; ++f) {
                ASSERT_GE(fields[f], ranges[f].low) << "field " << f + 1 << " record " << i;
                ASSERT_LE(fields[f], ranges[f].high) << "field " << f + 1 << " record " << i;
                // Neighbouring records may differ by at most 15 raw units, which is 1.5 degrees
                // for a temperature.
                ASSERT_LE(std::abs(fields[f] - previous[f]), 15) << "field " << f + 1 << " record " << i;
                lowest[f] = std::min(lowest[f], fields[f]);
                highest[f] = std::max(highest[f], fields[f]);
            }
            previous = fields;
        }
        // Present fields do move; a flat line would hide conversion faults in the program.
        for (size_t f = 0; f < 5; ++f) {
            // An upper bound of 0 can stand for absence because no present range ends there; the
            // freezer range is negative throughout but tops out at -150.
            if (ranges[f].high != 0) {
                EXPECT_GE(highest[f] - lowest[f], 10) << "field " << f + 1;
            }
        }
    }
}

TEST(SimulatorRecords, SameSeedSameValuesOtherSeedOtherValues) {
    Config first;
    first.deviceType = 7;
    Config again = first;
    Config other = first;
    other.seed = 2;
    int differing = 0;
    for (uint32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(recordFields(first, i), recordFields(again, i));
        // Counts records, not fields: one differing field is enough. A few of the 50 records may
        // still agree by chance.
        differing += recordFields(first, i) != recordFields(other, i) ? 1 : 0;
    }
    EXPECT_GT(differing, 40);
    // Far records are computed directly, without walking there.
    EXPECT_EQ(recordFields(first, 4000000000u), recordFields(again, 4000000000u));
}

TEST(SimulatorRecords, LiveFieldsFollowTheModelsChannelSet) {
    for (int type = 1; type <= model::modelCount; ++type) {
        SCOPED_TRACE(type);
        Config config;
        config.deviceType = type;
        const uint8_t channels = modelInfo(type)->channelSet;
        const RawFields record = recordFields(config, 7);
        // Field 1 is expected for every model. Fields 2 and 3 follow in order if their bits are
        // set, without gaps: a set of 0x05 would give fields 1 and 3 as two entries. Fields 4 and
        // 5 are not expected even when a model has them.
        std::vector<int32_t> expected{record[0]};
        if ((channels & 0x02) != 0) {
            expected.push_back(record[1]);
        }
        if ((channels & 0x04) != 0) {
            expected.push_back(record[2]);
        }
        EXPECT_EQ(liveFields(config, 7), expected);
    }
}
