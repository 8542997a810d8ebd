// The record store: one block for the whole run, partitioned per device type, and the conversion
// of one raw logger reading into channel values.

#include "data/Store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "link/Link.h"
#include "model/Models.h"

LoggedDataStore store;

namespace {

constexpr std::size_t timesBytes = maxStoreRecords * sizeof(uint32_t);  // 129,600

// Every channel has room for all 32,400 records, whatever the recording mask: a two-channel
// logger recording one channel holds 32,400 records, and a split by the model's channel count
// would lose the second half of them.
constexpr int channelBytes = maxStoreRecords * sizeof(double);  // 259,200
constexpr int channelOffset(int channel) {
    return static_cast<int>(timesBytes) + (channel - 1) * channelBytes;
}

constexpr int ch5 = channelOffset(5);
static_assert(ch5 + channelBytes == static_cast<int>(storeBlockBytes));

void applyOffsets(const model::StoreLayout& layout) {
    if (store.block == nullptr) return;
    for (int c = 0; c < 5; ++c) {
        const int region = layout.region[c];
        if (region != 0) {
            store.channelData[c] = reinterpret_cast<double*>(store.block + channelOffset(region));
        }
    }
}

constexpr double n = 0.00001;

double convert(int32_t raw, model::Conversion conversion) {
    using model::Conversion;
    const double field = raw;
    switch (conversion) {
        case Conversion::Tenths:
            return field / 10 + n;
        case Conversion::Whole:
            return field + n;
        case Conversion::Hundredths:
            return field / 100;
        case Conversion::Plain:
            return field;
        case Conversion::Thousandths:
            return (field + n) / 1000;
    }
    // Every kind has its case (a missing one fails the build); a value outside them is no
    // reading, never the raw field taken as one.
    return std::numeric_limits<double>::quiet_NaN();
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

bool imperial(char unit) {
    return unit == 'I' || unit == 'F';
}

bool allocateStore() {
    if (store.block != nullptr) return true;
    // Zeroed so that no channel ever shows uninitialised memory; calloc leaves fresh pages to the
    // kernel's zeroing instead of touching all of them at start-up. Never freed.
    auto* block = static_cast<unsigned char*>(std::calloc(storeBlockBytes, 1));
    if (block == nullptr) return false;
    store.block = block;
    store.recordTimes = reinterpret_cast<uint32_t*>(block);
    applyOffsets(model::models[model::startupModelType].layout);  // until a device type is known
    return true;
}

void resetStore() {
    unsigned char* block = store.block;
    uint32_t* times = store.recordTimes;
    const uint64_t revision = store.revision;
    store = LoggedDataStore{};
    store.block = block;
    store.recordTimes = times;
    store.revision = revision + 1;
    applyOffsets(model::models[model::startupModelType].layout);
}

void layOutStore(int deviceType) {
    const model::Model& row = model::modelOf(deviceType);
    store.recording.deviceType = static_cast<uint8_t>(deviceType);
    store.logChannelMask = row.mask;
    store.liveChannelMask = row.mask;
    store.recordLimit = maxStoreRecords;
    applyOffsets(row.layout);
    ++store.revision;
}

void getDeviceAttributes() {
    layOutStore(linkState.deviceType);
}

void clearLoggedData() {
    store.recordCount = 0;
    store.valueCount = 0;
    ++store.revision;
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
    const model::Conversions& group = model::modelOf(store.recording.deviceType).conversions;
    for (const model::ChannelRule& rule : group.rule) {
        if (rule.channel == 0) break;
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
    ++store.revision;
    return ++store.recordCount;
}

bool storeFull() {
    return store.recordCount >= store.recordLimit;
}

int displaySlot(int slot) {
    if (slot < 1 || slot > 5) return slot;
    return model::modelOf(store.recording.deviceType).slotChannels.channel[slot - 1];
}
