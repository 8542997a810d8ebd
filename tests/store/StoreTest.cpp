// Record store: layouts per device type, conversion of raw readings, clearing, the record limit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "data/Store.h"
#include "link/Link.h"

namespace {

// No expected reading comes near this value, so finding it afterwards proves that the append left
// the slot alone.
constexpr double untouched = -777.0;  // sentinel written before an append
// Recognised with std::isnan, since NaN compares unequal even to itself.
constexpr double anything = NAN;      // not checked (aliases another channel)

// The store and the link state are globals shared by all tests, so both are reset before each one.
// The block must exist first, because the channel pointers point into it.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(allocateStore());
        resetLinkState();
        resetStore();
    }

    // The type travels through linkState: getDeviceAttributes reads it there and sets the masks,
    // the record limit and the channel pointers in the store.
    void layOut(int deviceType) {
        linkState.deviceType = static_cast<uint8_t>(deviceType);
        getDeviceAttributes();
    }

    // Lays out `deviceType`, marks index `index` of every channel and appends one reading there.
    void appendAt(int deviceType, int32_t mask, char unit, std::initializer_list<int32_t> raw,
                  int32_t index) {
        // The order matters. Laying out sets the channel mask, so the case's own mask has to come
        // later. Clearing zeroes the counters and channel data, so the sentinel and the record
        // count are written after it.
        layOut(deviceType);
        clearLoggedData();
        store.logChannelMask = mask;
        store.unitCode = unit;
        int slot = 0;
        // Slots beyond the list keep whatever an earlier case put there.
        for (int32_t value : raw) linkState.rawReading[slot++] = value;
        // Goes through all five pointers, whatever the type. For type 6, channels 1 and 3 point to
        // the same place, so the sentinel in channel 1 is replaced by the reading of channel 3.
        for (double* channel : store.channelData) channel[index] = untouched;
        store.recordCount = index;
        EXPECT_EQ(updateOneRecord(), index + 1);
    }

    // Counts bytes from the start of the block, so the expected positions don't depend on where
    // the block was allocated.
    static std::ptrdiff_t offsetOf(const double* channel) {
        return reinterpret_cast<const unsigned char*>(channel) - store.block;
    }
};

// The offsets follow from the limit: 32400 doubles of 8 bytes take 259200 bytes, so channel 2
// starts at 129600 + 259200 = 388800. The 129600 bytes in front hold the record times, 4 bytes for
// each of 32400 records.
TEST_F(StoreTest, LayoutPerDeviceType) {
    struct Case {
        int deviceType;
        int32_t mask;
        std::ptrdiff_t offsets[5];  // 0: keeps the start-up position
        int32_t limit;
    };
    const Case cases[] = {
        {1, 0x01, {129600, 0, 0, 0, 0}, 32400},
        {2, 0x03, {129600, 388800, 0, 0, 0}, 32400},
        {3, 0x03, {129600, 388800, 0, 0, 0}, 32400},
        {4, 0x07, {129600, 388800, 648000, 0, 0}, 32400},
        {5, 0x07, {129600, 388800, 648000, 0, 0}, 32400},
        {6, 0x01, {0, 0, 129600, 0, 0}, 32400},
        {7, 0x1F, {129600, 388800, 648000, 907200, 1166400}, 32400},
        {8, 0x07, {129600, 388800, 648000, 0, 0}, 32400},
        {9, 0x03, {129600, 388800, 0, 0, 0}, 32400},
        {10, 0x1F, {129600, 388800, 648000, 907200, 1166400}, 32400},
    };
    const std::ptrdiff_t startUp[5] = {129600, 388800, 648000, 907200, 1166400};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceType);
        // Brings back the start-up positions, which the zero entries are compared with. Without it
        // they would be checked against what the previous case left.
        resetStore();
        layOut(c.deviceType);
        EXPECT_EQ(store.logChannelMask, c.mask);
        EXPECT_EQ(store.liveChannelMask, c.mask);
        EXPECT_EQ(store.recordLimit, c.limit);
        for (int ch = 0; ch < 5; ++ch) {
            EXPECT_EQ(offsetOf(store.channelData[ch]), c.offsets[ch] ? c.offsets[ch] : startUp[ch])
                << "channel " << ch + 1;
        }
    }
}

// An unknown type is a two-channel type. Keeping an earlier layout's positions with another's limit
// would put channel 2 inside channel 1's records (type 2, then type 6 with 32,400, then type 0).
TEST_F(StoreTest, UnknownDeviceTypeGetsTheTwoChannelLayout) {
    // The values just below and just above the known types 1 to 10, and the largest that fits the
    // uint8_t field.
    for (int deviceType : {0, 11, 255}) {
        layOut(2);
        layOut(6);
        layOut(deviceType);
        EXPECT_EQ(store.logChannelMask, 0x03);
        EXPECT_EQ(store.liveChannelMask, 0x03);
        EXPECT_EQ(store.recordLimit, 32400);
        EXPECT_EQ(offsetOf(store.channelData[0]), 129600);
        EXPECT_EQ(offsetOf(store.channelData[1]), 388800);
    }
}

TEST_F(StoreTest, ConvertsReadings) {
    // Expected values are listed by channel, raw ones by the order the logger sends them. The two
    // orders differ for types 5 and 6.
    struct Case {
        const char* what;
        int deviceType;
        int32_t mask;
        char unit;
        std::initializer_list<int32_t> raw;
        double expected[5];  // channel 1..5
        int values;          // growth of valueCount
    };
    // Tenths are divided by 10 and 0.00001 is added: 235 gives 23.50001. Imperial then applies 1.8
    // and 32 to temperatures only: 23.50001 x 1.8 + 32 = 74.300018. Type 7 differs in channel 1,
    // hundredths without the addition (1234 gives 12.34), and in channel 5, where 1013.00001 is
    // divided by 1000. Type 5 stores fields 1, 2 and 3 in channels 3, 1 and 2.
    const Case cases[] = {
        {"type 4 metric",
         4,
         0x07,
         'M',
         {235, 456, 1200},
         {23.50001, 45.60001, 1200.00001, untouched, untouched},
         3},
        {"type 4 imperial: only the temperature",
         4,
         0x07,
         'I',
         {235, 456, 1200},
         {74.300018, 45.60001, 1200.00001, untouched, untouched},
         3},
        {"negative temperature, metric",
         1,
         0x01,
         'C',
         {-52},
         {-5.19999, untouched, untouched, untouched, untouched},
         1},
        {"negative temperature, imperial",
         1,
         0x01,
         'F',
         {-52},
         {22.640018, untouched, untouched, untouched, untouched},
         1},
        {"type 6 keeps its channel in channel 3",
         6,
         0x01,
         'M',
         {850},
         {anything, untouched, 850.00001, untouched, untouched},
         1},
        {"type 5: field 2 is channel 1",
         5,
         0x02,
         'M',
         {11, 222, 33},
         {22.20001, untouched, untouched, untouched, untouched},
         1},
        {"type 5 all, imperial",
         5,
         0x07,
         'I',
         {11, 100, 33},
         {50.000018, 3.30001, 11.00001, untouched, untouched},
         3},
        {"type 7", 7, 0x1F, 'M', {1234, 10, 20, 30, 1013}, {12.34, 1.00001, 2.00001, 3.00001, 1.01300001}, 5},
        {"type 7: channel 3 is the temperature",
         7,
         0x1F,
         'I',
         {1234, 10, 20, 30, 1013},
         {12.34, 1.00001, 35.600018, 3.00001, 1.01300001},
         5},
        {"type 10",
         10,
         0x1F,
         'M',
         {1234, 10, 20, 30, 1013},
         {1234.0, 1.00001, 2.00001, 3.00001, 1013.00001},
         5},
        {"type 7: unrecorded channels get 0",
         7,
         0x05,
         'M',
         {1234, 10, 20, 30, 1013},
         {12.34, 0.0, 2.00001, 0.0, 0.0},
         2},
        {"type 8: channels 1 and 3 are temperatures",
         8,
         0x07,
         'F',
         {0, 10, 100},
         {32.000018, 1.00001, 50.000018, untouched, untouched},
         3},
        {"type 9: both channels are temperatures",
         9,
         0x03,
         'F',
         {0, 100},
         {32.000018, 50.000018, untouched, untouched, untouched},
         2},
        {"type 2 with channel 1 only",
         2,
         0x01,
         'M',
         {5, 6},
         {0.50001, untouched, untouched, untouched, untouched},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not 0, so that a reading written at the start of the channel instead of at the record
        // count would leave the sentinel here and fail.
        const int32_t index = 7;
        appendAt(c.deviceType, c.mask, c.unit, c.raw, index);
        // The count started from zero in appendAt, so it equals the number of recorded channels;
        // the zeros type 7 writes for unrecorded ones don't count.
        EXPECT_EQ(store.valueCount, c.values);
        for (int ch = 0; ch < 5; ++ch) {
            if (std::isnan(c.expected[ch])) continue;
            // The tolerance is far below the added 0.00001, so a missing addition fails too.
            EXPECT_NEAR(store.channelData[ch][index], c.expected[ch], 1e-9) << "channel " << ch + 1;
        }
    }
}

// A logger that announces a channel its model lacks must not overwrite the channels that exist:
// type 6 keeps its one channel where the others keep channel 1, so a stray second field would land
// on top of it.
TEST_F(StoreTest, ChannelOutsideTheModelIsCountedButNotStored) {
    // Type 7 places all five channels; type 6 then moves channel 3 to 129600, where channel 1
    // still points.
    layOut(7);
    layOut(6);
    clearLoggedData();
    store.logChannelMask = 0x03;
    linkState.rawReading[0] = 850;
    // Stored through channel 1, this would replace 850.00001 with about 21.5 in the shared slot.
    linkState.rawReading[1] = 215;
    updateOneRecord();
    EXPECT_EQ(store.recordCount, 1);
    EXPECT_EQ(store.valueCount, 2) << "the download still completes at the announced count";
    EXPECT_NEAR(store.channelData[2][0], 850.00001, 1e-9);
}

// Appends stop at the layout's record limit; nothing beyond it is written.
TEST_F(StoreTest, NeverWritesPastTheRecordLimit) {
    // One type each with one, two, three and five channels.
    for (int deviceType : {1, 2, 4, 7}) {
        SCOPED_TRACE(deviceType);
        layOut(deviceType);
        clearLoggedData();
        store.logChannelMask = store.liveChannelMask;
        const int32_t limit = store.recordLimit;
        // Channel 2 starts right after channel 1 ends.
        double* past = store.channelData[0] + limit;
        *past = untouched;
        // One free slot is left: the first append fills it and returns the limit, the second is
        // refused and must change neither counter.
        store.recordCount = limit - 1;
        EXPECT_FALSE(storeFull());
        EXPECT_EQ(updateOneRecord(), limit);
        EXPECT_TRUE(storeFull());
        const int32_t values = store.valueCount;
        EXPECT_EQ(updateOneRecord(), limit);
        EXPECT_EQ(store.recordCount, limit);
        EXPECT_EQ(store.valueCount, values);
        EXPECT_EQ(*past, untouched);
    }
    // A negative count would index in front of the channels, so the append is refused and the
    // count returned unchanged.
    store.recordCount = -1;
    EXPECT_EQ(updateOneRecord(), -1);
}

TEST_F(StoreTest, ClearingZeroesTimesAndTheChannelsAppendsLeaveAlone) {
    layOut(7);
    store.unitCode = 'F';
    // Channels 1 and 3 are recorded. Clearing may leave channels 2, 4 and 5 as they are because a
    // type 7 append writes 0 into unrecorded channels itself.
    store.logChannelMask = 0x05;
    for (int ch = 0; ch < 5; ++ch) store.channelData[ch][100] = 9.0;
    // Lies far beyond the 101 records in use: clearing must cover the whole time array, not just
    // the counted part.
    store.recordTimes[maxStoreRecords - 1] = 77;
    store.recordCount = 101;
    store.valueCount = 500;
    clearLoggedData();
    EXPECT_EQ(store.recordCount, 0);
    EXPECT_EQ(store.valueCount, 0);
    EXPECT_EQ(store.recordTimes[maxStoreRecords - 1], 0u);
    EXPECT_EQ(store.channelData[0][100], 0.0);
    EXPECT_EQ(store.channelData[1][100], 9.0);  // the other channels keep old values
    EXPECT_EQ(store.channelData[4][100], 9.0);
    EXPECT_EQ(store.unitCode, 'F');
    EXPECT_EQ(store.logChannelMask, 0x05);

    // The two- and three-channel types leave an unrecorded channel alone on append, so clearing
    // zeroes all of their channels: nothing of an earlier download shows through.
    for (int deviceType : {2, 4}) {
        SCOPED_TRACE(deviceType);
        layOut(deviceType);
        const int channels = deviceType == 2 ? 2 : 3;
        for (int ch = 0; ch < channels; ++ch) {
            store.channelData[ch][0] = 9.0;
            // The last slot as well as the first, since the record count is already 0 here and
            // can't bound what needs zeroing.
            store.channelData[ch][maxStoreRecords - 1] = 9.0;
        }
        clearLoggedData();
        for (int ch = 0; ch < channels; ++ch) {
            EXPECT_EQ(store.channelData[ch][0], 0.0) << "channel " << ch + 1;
            EXPECT_EQ(store.channelData[ch][maxStoreRecords - 1], 0.0) << "channel " << ch + 1;
        }
    }
}

TEST_F(StoreTest, ChangingTheLayoutKeepsRecords) {
    layOut(7);
    clearLoggedData();
    store.channelData[0][0] = 4.5;
    store.recordCount = 1;
    store.valueCount = 5;
    // Channel 1 starts at 129600 in both layouts, so the value is found at the same place. The
    // five counted values stay as well, although type 2 has only two channels.
    layOut(2);
    EXPECT_EQ(store.channelData[0][0], 4.5);
    EXPECT_EQ(store.recordCount, 1);
    EXPECT_EQ(store.valueCount, 5);
}

TEST_F(StoreTest, DisplaySlots) {
    for (int deviceType = 0; deviceType <= 11; ++deviceType) {
        // The mapping depends on the type in the store's recording, not on the one in linkState
        // that the layout uses.
        store.recording.deviceType = static_cast<uint8_t>(deviceType);
        // For these types the first field is kept in channel 3, so display position 1 reads slot 3
        // and the next two positions read slots 1 and 2.
        const bool swapped = deviceType == 5 || deviceType == 6;
        EXPECT_EQ(displaySlot(1), swapped ? 3 : 1) << deviceType;
        EXPECT_EQ(displaySlot(2), swapped ? 1 : 2) << deviceType;
        EXPECT_EQ(displaySlot(3), swapped ? 2 : 3) << deviceType;
        EXPECT_EQ(displaySlot(4), 4);
        EXPECT_EQ(displaySlot(5), 5);
    }
}

TEST_F(StoreTest, AllocatesOnce) {
    // SetUp has already allocated the store. A second call must keep the same block, or the
    // pointers into it would dangle.
    unsigned char* block = store.block;
    EXPECT_TRUE(allocateStore());
    EXPECT_EQ(store.block, block);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(store.recordTimes), block);
}

}  // namespace
