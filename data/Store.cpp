// The record store: one block for the whole run, partitioned per device type, and the conversion
// of one raw logger reading into channel values.

#include "data/Store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "link/Link.h"

LoggedDataStore store;

namespace {

constexpr int unchanged = -1;
constexpr std::size_t timesBytes = maxStoreRecords * sizeof(uint32_t);  // 129,600

// Every channel has room for all 32,400 records, whatever the recording mask: a two-channel
// logger recording one channel holds 32,400 records, and a split by the model's channel count
// would lose the second half of them.
constexpr int channelBytes = maxStoreRecords * sizeof(double);  // 259,200
constexpr int channelOffset(int channel) {
    return static_cast<int>(timesBytes) + (channel - 1) * channelBytes;
}

struct Layout {
    int32_t mask;    // both channel masks
    int offsets[5];  // byte offset of channel 1..5, or unchanged
};

constexpr int ch1 = channelOffset(1), ch2 = channelOffset(2), ch3 = channelOffset(3),
              ch4 = channelOffset(4), ch5 = channelOffset(5);

// Index: device type 1..10; 0 is any other value, laid out as the two-channel types.
constexpr Layout layouts[11] = {
    {0x03, {ch1, ch2, unchanged, unchanged, unchanged}},
    {0x01, {ch1, unchanged, unchanged, unchanged, unchanged}},  // 1
    {0x03, {ch1, ch2, unchanged, unchanged, unchanged}},        // 2
    {0x03, {ch1, ch2, unchanged, unchanged, unchanged}},        // 3
    {0x07, {ch1, ch2, ch3, unchanged, unchanged}},              // 4
    {0x07, {ch1, ch2, ch3, unchanged, unchanged}},              // 5
    {0x01, {unchanged, unchanged, ch1, unchanged, unchanged}},  // 6: one channel, channel 3, kept first
    {0x1F, {ch1, ch2, ch3, ch4, ch5}},                          // 7
    {0x07, {ch1, ch2, ch3, unchanged, unchanged}},              // 8
    {0x03, {ch1, ch2, unchanged, unchanged, unchanged}},        // 9
    {0x1F, {ch1, ch2, ch3, ch4, ch5}},                          // 10
};
static_assert(ch5 + channelBytes == static_cast<int>(storeBlockBytes));

const Layout& layoutOf(int deviceType) {
    return deviceType >= 1 && deviceType <= 10 ? layouts[deviceType] : layouts[0];
}

void applyOffsets(const Layout& layout) {
    if (store.block == nullptr) return;
    for (int c = 0; c < 5; ++c) {
        if (layout.offsets[c] != unchanged) {
            store.channelData[c] = reinterpret_cast<double*>(store.block + layout.offsets[c]);
        }
    }
}

enum class Conversion {
    Tenths,       // field / 10 + n
    Whole,        // field + n
    Hundredths,   // field / 100
    Plain,        // field
    Thousandths,  // (field + n) / 1000
};

struct ChannelRule {
    int channel;  // 1..5
    int field;    // raw field 1..5; its bit in logChannelMask decides whether it is stored
    Conversion conversion;
    bool temperature;
};

struct ConversionGroup {
    ChannelRule rules[5];
    int count;
    bool zeroUnrecorded;  // channels without their bit get 0.0 at the new index
};

constexpr double n = 0.00001;

constexpr ConversionGroup defaultGroup = {  // types 1 to 4 and any other value
    {{1, 1, Conversion::Tenths, true},
     {2, 2, Conversion::Tenths, false},
     {3, 3, Conversion::Whole, false}},
    3, false};
constexpr ConversionGroup group5and6 = {
    {{3, 1, Conversion::Whole, false},
     {1, 2, Conversion::Tenths, true},
     {2, 3, Conversion::Tenths, false}},
    3, false};
constexpr ConversionGroup group7 = {
    {{1, 1, Conversion::Hundredths, false},
     {2, 2, Conversion::Tenths, false},
     {3, 3, Conversion::Tenths, true},
     {4, 4, Conversion::Tenths, false},
     {5, 5, Conversion::Thousandths, false}},
    5, true};
constexpr ConversionGroup group10 = {
    {{1, 1, Conversion::Plain, false},
     {2, 2, Conversion::Tenths, false},
     {3, 3, Conversion::Tenths, true},
     {4, 4, Conversion::Tenths, false},
     {5, 5, Conversion::Whole, false}},
    5, true};
constexpr ConversionGroup group8 = {
    {{1, 1, Conversion::Tenths, true},
     {2, 2, Conversion::Tenths, false},
     {3, 3, Conversion::Tenths, true}},
    3, false};
constexpr ConversionGroup group9 = {
    {{1, 1, Conversion::Tenths, true},
     {2, 2, Conversion::Tenths, true}},
    2, false};

const ConversionGroup& groupOf(int deviceType) {
    switch (deviceType) {
        case 5:
        case 6: return group5and6;
        case 7: return group7;
        case 8: return group8;
        case 9: return group9;
        case 10: return group10;
        default: return defaultGroup;
    }
}

double convert(int32_t raw, Conversion conversion) {
    const double field = raw;
    switch (conversion) {
        case Conversion::Tenths: return field / 10 + n;
        case Conversion::Whole: return field + n;
        case Conversion::Hundredths: return field / 100;
        case Conversion::Plain: return field;
        case Conversion::Thousandths: return (field + n) / 1000;
    }
    return field;
}

// Zeroes the 32,400 values of the channel starting at `values`, when that region is a channel
// region of the block; else the first channel region.
void zeroChannelRegion(double* values) {
    unsigned char* first = reinterpret_cast<unsigned char*>(values);
    if (first == nullptr || first < store.block + timesBytes ||
        first + channelBytes > store.block + storeBlockBytes) {
        first = store.block + timesBytes;
    }
    std::fill_n(reinterpret_cast<double*>(first), maxStoreRecords, 0.0);
}

}  // namespace

bool imperial(char unit) { return unit == 'I' || unit == 'F'; }

bool allocateStore() {
    if (store.block != nullptr) return true;
    // Zeroed so that no channel ever shows uninitialised memory.
    unsigned char* block = new (std::nothrow) unsigned char[storeBlockBytes]();
    if (block == nullptr) return false;
    store.block = block;
    store.recordTimes = reinterpret_cast<uint32_t*>(block);
    applyOffsets(layouts[7]);  // the start-up layout until a device type is known
    return true;
}

void resetStore() {
    unsigned char* block = store.block;
    uint32_t* times = store.recordTimes;
    store = LoggedDataStore{};
    store.block = block;
    store.recordTimes = times;
    applyOffsets(layouts[7]);
}

void getDeviceAttributes() {
    const Layout& layout = layoutOf(linkState.deviceType);
    store.logChannelMask = layout.mask;
    store.liveChannelMask = layout.mask;
    store.recordLimit = maxStoreRecords;
    applyOffsets(layout);
}

void clearLoggedData() {
    store.recordCount = 0;
    store.valueCount = 0;
    if (store.block == nullptr) return;
    std::memset(store.recordTimes, 0, timesBytes);
    // Channel 1 sits at the same place in every layout.
    zeroChannelRegion(store.channelData[0]);
    // The two- and three-channel types leave a channel that is not recorded untouched on append;
    // zeroed here, it cannot carry an earlier download's values into the table or a saved file.
    // The five-channel types zero such channels on append.
    if (store.liveChannelMask != 0x1F) {
        if (store.liveChannelMask & 0x02) zeroChannelRegion(store.channelData[1]);
        if (store.liveChannelMask & 0x04) zeroChannelRegion(store.channelData[2]);
    }
}

int32_t updateOneRecord() {
    const int32_t i = store.recordCount;
    // Never write past what the current layout holds, whatever the caller does.
    if (store.block == nullptr || i < 0 || i >= store.recordLimit || i >= maxStoreRecords) {
        return store.recordCount;
    }
    const ConversionGroup& group = groupOf(linkState.deviceType);
    for (int r = 0; r < group.count; ++r) {
        const ChannelRule& rule = group.rules[r];
        double* channel = store.channelData[rule.channel - 1];
        if (channel == nullptr) continue;
        const int bit = 1 << (rule.field - 1);
        if (store.logChannelMask & bit) {
            // A logger may announce channels its model lacks (an unknown model taken for type 2):
            // such a value still counts towards the download, but it has no place in this layout
            // and would overwrite another channel's values.
            ++store.valueCount;
            if (!(store.liveChannelMask & bit)) continue;
            double value = convert(linkState.rawReading[rule.field - 1], rule.conversion);
            if (rule.temperature && imperial(store.unitCode)) value = value * 1.8 + 32;
            channel[i] = value;
        } else if (group.zeroUnrecorded) {
            channel[i] = 0.0;
        }
    }
    return ++store.recordCount;
}

bool storeFull() { return store.recordCount >= store.recordLimit; }

int displaySlot(int slot) {
    const int deviceType = linkState.deviceType;
    if (deviceType == 5 || deviceType == 6) {
        switch (slot) {
            case 1: return 3;
            case 2: return 1;
            case 3: return 2;
            default: break;
        }
    }
    return slot;
}
