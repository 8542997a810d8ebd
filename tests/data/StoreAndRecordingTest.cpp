// The record store's layout per device type and what the records say they are: the layout must
// give every channel of a model its own region inside the block, and the names the archive and
// the window use for each origin must stay as scripts and users read them.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "data/Recording.h"
#include "data/Store.h"
#include "local/Local.h"
#include "model/Models.h"
#include "state/AppState.h"

namespace {

// These tests drive the one global store directly: the fixture allocates and empties it,
// layOutStore points the times and channels at their places in the block for a device type, and
// the checks compare those pointers, masks and descriptive fields with the model table. The
// description and the held state are then read from the store's recording together with the link
// status. As both are shared by the whole process, the fixture resets them before and after each
// test. The origin names need no store, so that test does without the fixture.
class Records : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(allocateStore());
        resetStore();
        resetRecordsOriginState();
        // A download-done bit left over here would turn "download" into "unsaved download" in the
        // description.
        app.linkStatus = 0;
    }
    void TearDown() override {
        resetStore();
        resetRecordsOriginState();
        app.linkStatus = 0;
    }
};

TEST_F(Records, EveryTypeGivesEachOfItsChannelsARegionOfItsOwnInsideTheBlock) {
    const uintptr_t block = reinterpret_cast<uintptr_t>(store.block);
    // The block opens with one 32-bit time per record, and the channel values follow: with 32,400
    // records they start 129,600 bytes in.
    const uintptr_t valuesStart = block + maxStoreRecords * sizeof(uint32_t);
    const uintptr_t blockEnd = block + storeBlockBytes;
    // 0 is the row of any other value; 11 and -1 must fall back to it.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const model::Model& row = model::modelOf(type);
        const uint64_t before = store.revision;
        layOutStore(type);
        EXPECT_GT(store.revision, before);
        // The type is kept in one byte, so -1 has to come back as 255.
        EXPECT_EQ(store.recording.deviceType, static_cast<uint8_t>(type));
        EXPECT_EQ(store.logChannelMask, row.mask);
        EXPECT_EQ(store.liveChannelMask, row.mask);
        EXPECT_EQ(store.recordLimit, maxStoreRecords);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(store.recordTimes), block);
        std::set<uintptr_t> starts;
        for (const model::ChannelRule& rule : row.conversions.rule) {
            // A rule with channel 0 ends the row's list.
            if (rule.channel == 0) break;
            // Fields and channels both count from 1 and may differ: field 2 is mask bit 0x02, yet
            // type 5 keeps it in channel 1, which is channelData[0].
            if (!(row.mask & (1 << (rule.field - 1)))) continue;
            const uintptr_t start = reinterpret_cast<uintptr_t>(store.channelData[rule.channel - 1]);
            ASSERT_NE(start, 0u) << "channel " << int(rule.channel);
            EXPECT_GE(start, valuesStart) << "channel " << int(rule.channel) << " over the times";
            EXPECT_LE(start + maxStoreRecords * sizeof(double), blockEnd) << "channel " << int(rule.channel);
            // Every start lies a whole number of regions from the first value, so two channels can
            // overlap only by having the same start, which the set below catches.
            EXPECT_EQ((start - valuesStart) % (maxStoreRecords * sizeof(double)), 0u);
            EXPECT_TRUE(starts.insert(start).second) << "channel " << int(rule.channel) << " shares a region";
        }
    }
}

TEST_F(Records, LayingOutAgainKeepsTheValuesWhereTheyAre) {
    layOutStore(7);
    store.recordTimes[0] = 42;
    for (int c = 0; c < 5; ++c) store.channelData[c][0] = 10.0 + c;
    store.recordCount = 1;
    // A second layout for the same type may set the pointers again but must not clear or move
    // anything: the count, the time and the five values are read back through the new pointers.
    layOutStore(7);
    EXPECT_EQ(store.recordCount, 1);
    EXPECT_EQ(store.recordTimes[0], 42u);
    for (int c = 0; c < 5; ++c) EXPECT_DOUBLE_EQ(store.channelData[c][0], 10.0 + c) << "channel " << c + 1;
}

TEST(RecordsOrigin, NamesAsTheArchiveStoresThem) {
    EXPECT_STREQ(originName(RecordsOrigin::None), "none");
    EXPECT_STREQ(originName(RecordsOrigin::Download), "download");
    EXPECT_STREQ(originName(RecordsOrigin::File), "file");
    EXPECT_STREQ(originName(RecordsOrigin::Live), "live");
    // A value outside the enumeration must still give a usable name.
    EXPECT_STREQ(originName(static_cast<RecordsOrigin>(99)), "none");
}

TEST_F(Records, DescriptionSaysWhatTheRecordsAreForEachOrigin) {
    setUiText("TXTModelType", "type");
    setUiText("TXTUnsavedDownload", "unsaved download");
    setUiText("TXTDownloaded", "download");
    setUiText("TXTLiveRun", "live run");
    setUiText("TXTFromFile", "file");
    struct Case {
        RecordsOrigin origin;
        uint8_t linkStatus;
        const char* id;
        const char* path;
        const char* expected;
    };
    // An empty id leaves no gap, a path is cut to its last part, and no origin means no brackets.
    // The two download cases differ only in the link status bit.
    const Case cases[] = {
        {RecordsOrigin::None, 0, "", "", "type 2"},
        {RecordsOrigin::Download, 0, "ROOM12", "", "type 2 ROOM12 (download)"},
        {RecordsOrigin::Download, LINK_DOWNLOAD_DONE, "ROOM12", "", "type 2 ROOM12 (unsaved download)"},
        {RecordsOrigin::Live, 0, "ROOM12", "", "type 2 ROOM12 (live run)"},
        {RecordsOrigin::File, 0, "ROOM12", "/some/folder/hall.txt", "type 2 ROOM12 (file hall.txt)"},
        {RecordsOrigin::File, 0, "", "/some/folder/hall.txt", "type 2 (file hall.txt)"},
    };
    for (const Case& c : cases) {
        layOutStore(2);
        store.recording.origin = c.origin;
        store.recording.loggerId = c.id;
        store.recording.filePath = c.path;
        app.linkStatus = c.linkStatus;
        EXPECT_EQ(recordsDescription(), c.expected) << originName(c.origin);
        // What counts as held depends on the origin alone: no record is added in this test.
        EXPECT_EQ(recordingHeld(), c.origin != RecordsOrigin::None) << originName(c.origin);
    }
}

TEST_F(Records, ResettingTheOriginKeepsTheRecordsIdentity) {
    layOutStore(4);
    // A reference into the store, so the checks below see what the reset did.
    Recording& r = store.recording;
    r.origin = RecordsOrigin::File;
    r.loggerId = "HALL";
    r.sampleInterval = 60;
    r.filePath = "/x/hall.txt";
    r.fileRecords = 12;
    r.fileSha256 = "ab";
    r.port = "/dev/ttyUSB0";
    r.downloadTime = "today";
    // The type, id and interval describe the records themselves and stay; the path, count,
    // checksum, port and time tell where they came from and go.
    resetRecordsOriginState();
    EXPECT_FALSE(recordingHeld());
    EXPECT_EQ(r.deviceType, 4);
    EXPECT_EQ(r.loggerId, "HALL");
    EXPECT_EQ(r.sampleInterval, 60);
    EXPECT_EQ(r.filePath, "");
    EXPECT_EQ(r.fileRecords, 0);
    EXPECT_EQ(r.fileSha256, "");
    EXPECT_EQ(r.port, "");
    EXPECT_EQ(r.downloadTime, "");
}

}  // namespace
