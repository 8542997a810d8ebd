#pragma once
// The record store: one block allocated once at start-up, laid out anew per device type.

#include <cstddef>
#include <cstdint>

#include "data/Recording.h"

constexpr int32_t maxStoreRecords = 32400;
constexpr std::size_t storeBlockBytes = 1425600;

struct LoggedDataStore {
    unsigned char* block = nullptr;   // storeBlockBytes, never freed or moved
    uint32_t* recordTimes = nullptr;  // maxStoreRecords DeviceTimes at byte 0
    double* channelData[5] = {};      // channel 1..5 at their layout offsets
    int32_t recordCount = 0;
    int32_t valueCount = 0;
    int32_t logChannelMask = 0x1F;          // channels in the records being received or held
    int32_t liveChannelMask = 0x1F;         // channels the device type provides
    char unitCode = 'M';                    // 'M'/'C' metric, 'I'/'F' imperial
    int32_t recordLimit = maxStoreRecords;  // records that fit: every channel has room for all of them
    // Whoever changes the records, their values, the masks or the layout bumps it (the functions
    // here, the data file reader, the archive's loader, start-up); a figure taken from the store at
    // one revision still holds while it stands. Code that writes the store directly must bump it.
    uint64_t revision = 0;
    Recording recording;  // what these records are
};
extern LoggedDataStore store;

// Allocates the block once; false when that fails. Later calls return true.
bool allocateStore();
// Resets counters and masks (tests); the block stays.
void resetStore();

// Lays the store block out for `deviceType` (channel pointers, both masks, record limit) from its
// model row and makes it the records' type; never clears or moves values.
void layOutStore(int deviceType);
// layOutStore for the attached logger's type (linkState.deviceType).
void getDeviceAttributes();
// Zeroes the record times, channel 1 (and channels 2 and 3 of the two- and three-channel types)
// and both counters.
void clearLoggedData();
// Appends one record built from rawReading at index recordCount; returns the new recordCount.
// Refuses (returns recordCount unchanged) when the layout's record limit is reached.
int32_t updateOneRecord();
// True when no further record fits the current layout.
bool storeFull();
// Channel (1..5) shown in display slot (1..5) for the records' device type.
int displaySlot(int slot);

// 'I' and 'F' are the imperial unit codes, 'M' and 'C' metric.
bool imperial(char unit);
