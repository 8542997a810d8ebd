// Reading data files back: round trips of both layouts, channel mapping, placement by index,
// date orders, and damaged or refused files.

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "FilesTestSupport.h"
#include "clock/Clock.h"
#include "model/Models.h"
#include "platform/Hash.h"

namespace filestest {
namespace {

using ReaderTest = FilesTest;

// Header line for tests that build their own type 7 text. The digit after # picks the device type
// and the commas set the separator. Type 7 stores its fifth number divided by 1000, which is why 5
// in a record line is expected as 0.005.
constexpr const char* typeSevenHeader = "  #7,      Date,    Time,  CO2,Dewpoint,Temp,Humidity,Pressure,\n";

// Loads `text` from a scratch file; fails the test when the file cannot be opened.
bool loadText(const std::string& dir, const std::string& text) {
    // The same scratch name is used by each call, so a test that loads twice overwrites its
    // earlier text.
    const std::string path = dir + "/in.csv";
    writeFile(path, text);
    std::string error;
    // The reason is reported here, where the error text is at hand. The result is still returned
    // so that callers can stop with ASSERT_TRUE, as the fatal assertions of GoogleTest only work
    // in functions that return void.
    const bool ok = loadDataFile(path, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
}

// Loads each golden file, checks what was recognised, then saves the store and compares bytes. The
// byte comparison also catches changes in padding, separators and the items behind the values,
// which the checks on single fields would miss.
TEST_F(ReaderTest, EveryTypeSavedLoadsBackAndSavesAgainToTheSameBytes) {
    // Types 7 and 10 are comma-separated, the others tab-separated, some with an empty field
    // after their first value.
    const struct {
        const char* fixture;
        int type;
        // Given per file, since type4_three.csv holds three records and the others six.
        int32_t records;
    } cases[] = {
        {"type1.csv", 1, 6}, {"type2.csv", 2, 6},   {"type3.csv", 3, 6},       {"type4.csv", 4, 6},
        {"type5.csv", 5, 6}, {"type6.csv", 6, 6},   {"type7.csv", 7, 6},       {"type8.csv", 8, 6},
        {"type9.csv", 9, 6}, {"type10.csv", 10, 6}, {"type4_three.csv", 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string golden = fixture(c.fixture);
        // The attached type differs from the file's in every case: 2 for the type 1 file, 1 for
        // the rest. A reader that took the type from linkState would therefore fail on each file.
        const uint8_t attached = c.type == 1 ? 2 : 1;  // the file, not the logger, decides
        linkState.deviceType = attached;
        linkState.loggerId = "OTHER";
        getDeviceAttributes();
        ASSERT_TRUE(loadText(dir, golden));
        EXPECT_EQ(store.recording.deviceType, c.type);
        EXPECT_EQ(store.recordCount, c.records);
        EXPECT_EQ(store.recording.sampleInterval, interval);
        EXPECT_EQ(store.recording.loggerId, "ROOM12");
        // The attached logger stays what it is.
        EXPECT_EQ(linkState.deviceType, attached);
        EXPECT_EQ(linkState.loggerId, "OTHER");
        for (int32_t n = 0; n < c.records; ++n) {
            // Record n lies n intervals after the first, so this checks both the date parsing and
            // the placing of the lines.
            EXPECT_EQ(store.recordTimes[n], firstTime + static_cast<uint32_t>(n) * interval);
        }
        std::string error;
        ASSERT_TRUE(saveDataFile(dir + "/again.csv", &error)) << error;
        EXPECT_EQ(readFile(dir + "/again.csv"), golden);
    }
    // The values themselves, for the five-channel types.
    for (const int type : {7, 10}) {
        SCOPED_TRACE("device type " + std::to_string(type));
        ASSERT_TRUE(loadText(dir, fixture("type" + std::to_string(type) + ".csv")));
        // One bit per channel: 0x1F is the five lowest bits, so channels 1 to 5 are live.
        EXPECT_EQ(store.liveChannelMask, 0x1F);
        EXPECT_EQ(store.valueCount, goldenRecords * 5);
        EXPECT_DOUBLE_EQ(store.channelData[0][0], 20.95);
        EXPECT_DOUBLE_EQ(store.channelData[2][2], 1200.0);
        // Channel 5 is where the two types part. Type 7 divides the number in the file by 1000,
        // type 10 stores it as written.
        EXPECT_DOUBLE_EQ(store.channelData[4][0], type == 7 ? 1.013 : 1.0);
        EXPECT_DOUBLE_EQ(store.channelData[4][3], 1013.0);
    }
    // Tab layouts: type 5 keeps its counter first, type 8 has an empty field after it.
    ASSERT_TRUE(loadText(dir, fixture("type5.csv")));
    // For type 5 the first number on a line goes to channel 3, and the second and third go to
    // channels 1 and 2. A line with 1, 2, 3 would thus give 2, 3, 1 in channel order.
    EXPECT_DOUBLE_EQ(store.channelData[2][0], 25.0);
    EXPECT_DOUBLE_EQ(store.channelData[0][0], 20.9);
    EXPECT_DOUBLE_EQ(store.channelData[1][0], 0.4);
    ASSERT_TRUE(loadText(dir, fixture("type8.csv")));
    // The empty field after the first value must not count as a channel, or these two values would
    // each land one channel too far.
    EXPECT_DOUBLE_EQ(store.channelData[1][2], 45.6);
    EXPECT_DOUBLE_EQ(store.channelData[2][2], 1200.0);
}

// Saves a filled store, changes everything around it that could leak into the result, loads the
// file and saves it again. The second file can only match the first if type, unit, identifier,
// interval, date order and date of saving come from the file.
TEST_F(ReaderTest, EveryTypeInEitherUnitComesBackWithItsIdentityAndTheSameBytes) {
    // Saved on one day in one date order, read on another day under other settings and with
    // another logger attached: the file says what the records are.
    for (int type = 1; type <= model::modelCount; ++type) {
        for (const char unit : {'M', 'I'}) {
            SCOPED_TRACE("type " + std::to_string(type) + " unit " + unit);
            local.dateFormat = 1;
            fillStore(type);
            store.unitCode = unit;
            store.recording.loggerId = "COLD-" + std::to_string(type);
            std::string error;
            const std::string first = dir + "/first.csv";
            ASSERT_TRUE(saveDataFile(first, &error)) << error;

            // Moves the clock to another day between the two saves. If the second save wrote the
            // current date instead of the one kept from the file, the byte comparison below would
            // fail.
            ui::SetClockOverride([] { return ui::LocalDateTime{2026, 11, 30, 8, 0, 0}; });
            local.dateFormat = 2;
            // Type 7 files meet an attached type 4 and the others an attached type 7, so the
            // attached type is wrong in every round.
            linkState.deviceType = type == 7 ? 4 : 7;
            getDeviceAttributes();
            // The opposite unit is set on purpose, so the check after loading passes only if the
            // file's unit replaced it.
            store.unitCode = unit == 'I' ? 'M' : 'I';
            ASSERT_TRUE(loadDataFile(first, &error)) << error;
            EXPECT_EQ(store.recording.deviceType, type);
            EXPECT_EQ(store.unitCode, unit);
            EXPECT_EQ(store.recording.loggerId, "COLD-" + std::to_string(type));
            EXPECT_EQ(store.recording.sampleInterval, interval);
            // The order found in the file, day first (1), is kept with the recording although the
            // setting is now year first (2).
            EXPECT_EQ(store.recording.dateOrder, 1);
            // The hash covers the raw bytes of the file, so it can be compared with one taken
            // directly from the file on disk.
            EXPECT_EQ(store.recording.fileSha256, ui::Sha256Hex(readFile(first)));
            ASSERT_TRUE(saveDataFile(dir + "/again.csv", &error)) << error;
            EXPECT_EQ(readFile(dir + "/again.csv"), readFile(first));
            // Sets the clock back so that the next round's first save again falls on a different
            // day from its reload.
            ui::SetClockOverride([] { return ui::LocalDateTime{2017, 3, 6, 9, 30, 0}; });
        }
    }
}

// A date such as 05-03-2026 can be 5 March or 3 May. The cases give the reader less and less to
// decide with: first the date of saving, then the match between record steps and sample rate, and
// last nothing but the setting.
TEST_F(ReaderTest, TheOrderOfAmbiguousDatesIsSettledByTheFilesOwnItems) {
    // 5 to 9 March, a day apart: both two-digit orders give real dates.
    auto dayFirst = [](const std::string& dateItem, const std::string& rate) {
        std::string text = "  #1\t      Date\t    Time\tTemp\n";
        const char* items[5] = {"Date:", "ID1=", "Sample_Rate=", "Total_Records=", "Unit="};
        const std::string values[5] = {dateItem, "FRIDGE", rate, "5", "Metric(oC)"};
        for (int d = 5; d <= 9; ++d) {
            text += "    " + std::to_string(d - 4) + "\t0" + std::to_string(d) + "-03-2026\t08:00:00\t  4.0";
            text += "\t\t" + std::string(items[d - 5]) + "\t" + values[d - 5] + "\n";
        }
        return text;
    };
    loadMonitorPanel();
    // Year first cannot settle a two-digit order, so a wrong guess falls to month first and shows
    // up as May instead of March.
    local.dateFormat = 2;
    const struct {
        const char* what;
        std::string text;
        int month;
        // True when neither the date of saving nor the interval decides. There is no month 20, so
        // 20-03-2026 must be day first. Read day first, the records are 86400 seconds apart, which
        // fits the second case's rate; read month first they would be a month apart. A rate of 31
        // seconds fits neither reading.
        bool guessed;
    } cases[] = {
        {"the date of saving is the 20th", dayFirst("20-03-2026", "86400 sec."), 3, false},
        {"the records step by the interval", dayFirst("09-03-2026", "86400 sec."), 3, false},
        {"nothing tells", dayFirst("09-03-2026", "31 sec."), 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadText(dir, c.text));
        int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        cRtc2BRtc(store.recordTimes[0], &year, &month, &day, &hour, &minute, &second);
        EXPECT_EQ(month, c.month);
        // The hint must appear when the order was guessed and must be absent when the file settled
        // it, so both directions are checked.
        EXPECT_EQ(messageLine().find("fit more than one order") != std::string::npos, c.guessed)
            << messageLine();
        // The guessed case reads the dates as 3 May, 3 June and so on, so the day and the one-day
        // step below do not apply to it.
        if (c.guessed) continue;
        EXPECT_EQ(day, 5);
        EXPECT_EQ(store.recordTimes[1] - store.recordTimes[0], 86400u);
        EXPECT_EQ(store.recording.sampleInterval, 86400);
        std::string error;
        ASSERT_TRUE(saveDataFile(dir + "/again.csv", &error)) << error;
        // The dates go back out day first although the setting is year first, because saving
        // follows the order the recording was read in.
        EXPECT_EQ(readFile(dir + "/again.csv"), c.text);
    }
}

// Feeds the same five numbers to different headers and checks which channel each one reaches. The
// character after # is read as a hexadecimal digit in either case, so a and A both mean type 10.
// With 0, g or nothing there the type is 0 and the first two numbers fill channels 1 and 2.
TEST_F(ReaderTest, NumbersFeedTheChannelsOfTheDeviceType) {
    struct Case {
        const char* header;
        int type;
        double expected[5];  // per channel; NaN: must stay untouched
        // The expected valueCount for one record, which equals the number of channels the type
        // uses.
        int32_t values;
    };
    const double untouched = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"  #7,Date,Time,", 7, {1, 2, 3, 4, 0.005}, 5},
        {"  #a,Date,Time,", 10, {1, 2, 3, 4, 5}, 5},
        {"  #A,Date,Time,", 10, {1, 2, 3, 4, 5}, 5},
        {"  #5,Date,Time,", 5, {2, 3, 1, untouched, untouched}, 3},
        {"  #6,Date,Time,", 6, {untouched, untouched, 1, untouched, untouched}, 1},
        {"  #4,Date,Time,", 4, {1, 2, 3, untouched, untouched}, 3},
        {"  #1,Date,Time,", 1, {1, untouched, untouched, untouched, untouched}, 1},
        {"#9,Date,Time,", 9, {1, 2, untouched, untouched, untouched}, 2},
        {"  #0,Date,Time,", 0, {1, 2, untouched, untouched, untouched}, 2},
        {"  #g,Date,Time,", 0, {1, 2, untouched, untouched, untouched}, 2},
        {"  #,Date,Time,", 0, {1, 2, untouched, untouched, untouched}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Start from the five-channel layout each time and mark every channel's first entry.
        linkState.deviceType = 7;
        getDeviceAttributes();
        for (int ch = 0; ch < 5; ++ch) {
            // A value that does not occur in the input, so a channel that should have been filled
            // but was not is seen at once.
            store.channelData[ch][0] = -99.0;
        }
        // Every line offers five numbers. Types with fewer channels take the first ones and ignore
        // the rest.
        ASSERT_TRUE(loadText(dir, std::string(c.header) + "\n    1,2017-03-05,10:20:30,1,2,3,4,5,\n"));
        EXPECT_EQ(store.recording.deviceType, c.type);
        EXPECT_EQ(store.recordCount, 1);
        EXPECT_EQ(store.valueCount, c.values);
        for (int ch = 0; ch < 5; ++ch) {
            // Tested with isnan because NaN does not compare equal even to itself. These channels
            // are passed over here; the type 6 case after the loop looks at an unused channel
            // through its stale value.
            if (std::isnan(c.expected[ch])) {
                continue;
            }
            EXPECT_DOUBLE_EQ(store.channelData[ch][0], c.expected[ch]) << "channel " << ch + 1;
        }
    }
    // Type 6 keeps its one channel in channel 3 and leaves the stale channel 2 alone.
    linkState.deviceType = 7;
    getDeviceAttributes();
    // The address is taken under the five-channel layout and kept, so the check after loading
    // looks at that same memory whatever channelData[1] refers to by then.
    double* staleSecond = store.channelData[1];
    staleSecond[0] = -99.0;
    // Only 850 has a channel to go to; 7 and 8 are surplus for a type with one channel.
    ASSERT_TRUE(loadText(dir, "  #6,Date,Time,\n    1,2017-03-05,10:20:30,850,7,8,\n"));
    EXPECT_DOUBLE_EQ(store.channelData[2][0], 850.0);
    EXPECT_DOUBLE_EQ(staleSecond[0], -99.0);
}

// With no header line the first line already is a record. If it were skipped as a header, the
// count would be 1 and no interval could be worked out.
TEST_F(ReaderTest, FileWithoutHeaderIsReadAsTypeTwoFromItsFirstLine) {
    linkState.deviceType = 7;
    ASSERT_TRUE(loadText(dir, "    1,2017-03-05,10:20:30,21.5,40.0\n    2,2017-03-05,10:21:00,21.6,41.0\n"));
    EXPECT_EQ(store.recording.deviceType, 2);
    EXPECT_EQ(store.liveChannelMask, 0x03);
    EXPECT_EQ(store.recordCount, 2);
    EXPECT_DOUBLE_EQ(store.channelData[0][0], 21.5);
    EXPECT_DOUBLE_EQ(store.channelData[1][1], 41.0);
    // Taken from the first two record times, 10:20:30 and 10:21:00, as the text has no item that
    // states a rate.
    EXPECT_EQ(store.recording.sampleInterval, 30);

    // Without a header the first record line tells the separator.
    ASSERT_TRUE(loadText(
        dir, "    1\t2017-03-05\t10:20:30\t 21.5\t 40.0\t\n    2\t2017-03-05\t10:21:00\t21.6\t41.0\n"));
    EXPECT_EQ(store.recording.deviceType, 2);
    EXPECT_EQ(store.recordCount, 2);
    // Blanks before a number do not matter, nor does the tab that ends the first line but not the
    // second.
    EXPECT_DOUBLE_EQ(store.channelData[1][0], 40.0);
    EXPECT_DOUBLE_EQ(store.channelData[0][1], 21.6);
}

TEST_F(ReaderTest, RecordsArePlacedByTheirOwnIndex) {
    // Old records are put in first so that the zeros checked below prove that loading cleared the
    // store.
    fillStore(7);  // old records in every channel
    ASSERT_TRUE(loadText(dir, std::string(typeSevenHeader) + "    3,2017-03-05,10:20:30,1.5,2,3,4,5,\n"
                                                             "    4,2017-03-05,10:20:40,2.5,2,3,4,5,\n"));
    // Counts the record lines read, not the highest index. Here it is 2 although the records sit
    // at positions 2 and 3 of the arrays, so a loop up to recordCount would see only the two empty
    // positions.
    EXPECT_EQ(store.recordCount, 2);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(store.recordTimes[n], 0u);
        for (int ch = 0; ch < 5; ++ch) {
            EXPECT_DOUBLE_EQ(store.channelData[ch][n], 0.0) << "record " << n + 1 << " channel " << ch + 1;
        }
    }
    EXPECT_DOUBLE_EQ(store.channelData[0][2], 1.5);
    EXPECT_DOUBLE_EQ(store.channelData[0][3], 2.5);
    EXPECT_DOUBLE_EQ(store.channelData[4][3], 0.005);
    EXPECT_EQ(store.recording.sampleInterval, 0);  // the first two positions hold no records
}

TEST_F(ReaderTest, FewerThanTwoRecordsGiveNoInterval) {
    // Starts from a value other than 0, so the 0 expected below must have been set by the load.
    store.recording.sampleInterval = 60;
    ASSERT_TRUE(loadText(dir, std::string(typeSevenHeader) + "    1,2017-03-05,10:20:30,1.5,2,3,4,5,\n"));
    EXPECT_EQ(store.recording.sampleInterval, 0);
}

// A number that is missing or cannot be read leaves its channel at the value of the line before,
// or at 0 if there was none. Once a field cannot be read the rest of the line is dropped, even if
// good numbers follow.
TEST_F(ReaderTest, MissingNumbersKeepThePreviousLinesValues) {
    ASSERT_TRUE(loadText(dir, std::string(typeSevenHeader) +
                                  "    1,2017-03-05,10:20:30,1.5\n"              // only one number
                                  "    2,2017-03-05,10:20:40,2.5,6,7,8,9000,\n"  // all five
                                  "    3,2017-03-05,10:20:50,3.5,x7,1,1,1,\n"    // letters stop the line
                                  "    4,2017-03-05,10:21:00, 4.5 ,5,5,5,5,\n"   // blank before a comma
                                  "    5,2017-03-05,10:21:10,\t+5.5,-1e1,.5,1.,2,\n"));
    ASSERT_EQ(store.recordCount, 5);
    const double expected[5][5] = {
        {1.5, 0, 0, 0, 0}, {2.5, 6, 7, 8, 9}, {3.5, 6, 7, 8, 9}, {4.5, 6, 7, 8, 9}, {5.5, -10, 0.5, 1, 0.002},
    };
    for (int n = 0; n < 5; ++n) {
        for (int ch = 0; ch < 5; ++ch) {
            EXPECT_DOUBLE_EQ(store.channelData[ch][n], expected[n][ch])
                << "record " << n + 1 << " channel " << ch + 1;
        }
    }
    // Five records times five channels: values carried over from an earlier line are counted like
    // those that were read.
    EXPECT_EQ(store.valueCount, 25);
}

TEST_F(ReaderTest, LinesAreCutAfterTheLineLimit) {
    // The fifth number starts four columns before the limit, so only "1234" of "12345678"
    // survives the cut.
    std::string line = "    1,2017-03-05,10:20:30,1.5,2.5,3.5,4.5,";
    // Pads with blanks, which the parser skips before a number, so the fifth number starts at a
    // known distance from the limit and the test follows dataFileLineLimit if that changes.
    line.append(dataFileLineLimit - 4 - line.size(), ' ');
    line += "12345678,,Date:,2017-03-06";
    // Confirms the construction itself, so that a change to the start of the line cannot quietly
    // move the cut elsewhere.
    ASSERT_EQ(line.find("1234"), dataFileLineLimit - 4);
    // CR LF endings read like LF ones, cut or not.
    ASSERT_TRUE(loadText(dir, std::string("  #7,Date,Time,\r\n") + line + "\r\n" +
                                  "    2,2017-03-05,10:20:40,1.5,2.5,3.5,4.5,5000\r\n"));
    EXPECT_EQ(store.recording.deviceType, 7);
    // The rest of the cut line, starting with 5678, must be thrown away. Read as a line of its own
    // it could pass for another record.
    ASSERT_EQ(store.recordCount, 2);
    // The four digits that are left make 1234, and the type 7 division by 1000 gives 1.234.
    EXPECT_DOUBLE_EQ(store.channelData[4][0], 1.234);
    EXPECT_DOUBLE_EQ(store.channelData[4][1], 5.0);
    EXPECT_EQ(store.recording.sampleInterval, 10);
}

// Puts indexes below, at and above the limits of the store, then values that cannot be converted.
// A bad index drops only its own line; an unreadable later number keeps the old value; an
// unreadable first number, in the second text, ends the reading.
TEST_F(ReaderTest, DamagedLinesNeverReachOutsideTheStore) {
    std::string text = "  #4,Date,Time,\n";  // three channels, 32400 records fit
    text += "    1,2017-03-05,10:20:30,1,2,3,\n";
    text += "    0,2017-03-05,10:20:30,9,9,9,\n";                    // below 1
    text += "   -7,2017-03-05,10:20:30,9,9,9,\n";                    // negative
    text += "32401,2017-03-05,10:20:30,9,9,9,\n";                    // one past the store
    text += "99999999999999999999999,2017-03-05,10:20:30,9,9,9,\n";  // beyond any integer
    text += "-99999999999999999999999,2017-03-05,10:20:30,9,9,9,\n";
    text += "32400,2017-03-05,10:20:30,4,5,6,\n";      // the last that fits
    text += "    3,2017-03-05,10:20:50,7,nan,inf,\n";  // words are no numbers
    text += "    4,2017-03-05,10:21:00,8,1e999,\n";    // out of range
    text += "    5,2017-03-05,10";                     // truncated, no line end
    ASSERT_TRUE(loadText(dir, text));
    // The accepted lines are those with index 1, 32400, 3 and 4. The last line breaks off inside
    // its time and is not counted.
    EXPECT_EQ(store.recordCount, 4);
    EXPECT_EQ(store.valueCount, 12);
    // Record 2 was not in the file and is 0. Records 3 and 4 show that carried values come from
    // the line read before, not from the index before: 5 and 6 are from the line with index 32400.
    const double expected[][3] = {{1, 2, 3}, {0, 0, 0}, {7, 5, 6}, {8, 5, 6}};
    for (int n = 0; n < 4; ++n) {
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_DOUBLE_EQ(store.channelData[ch][n], expected[n][ch]) << "record " << n + 1;
        }
    }
    // Index 32400 in the file is position 32399 in the arrays, the last one this layout has.
    EXPECT_DOUBLE_EQ(store.channelData[0][32399], 4.0);
    EXPECT_DOUBLE_EQ(store.channelData[2][32399], 6.0);
    EXPECT_EQ(store.recordTimes[4], 0u);
    // Indexes below 1 are dropped without being counted here, the huge negative one included.
    EXPECT_EQ(dataFile.recordsBeyondLimit, 2);  // 32401 and the huge one

    // A record line that goes on for a megabyte keeps its first characters; the next line
    // is read as usual. An unparsable first number ends the reading.
    std::string longLine = "  #4,Date,Time,\n    1,2017-03-05,10:20:30,1,2,3,";
    // The tail is far longer than the line limit and has no line break, so the reader has to skip
    // to the end of the line before it goes on with record 2.
    longLine += std::string(1 << 20, 'x') + "\n";
    longLine += "    2,2017-03-05,10:20:40,4,5,6,\n";
    longLine += "    3,2017-03-05,10:20:50,1e999,\n";
    longLine += "    4,2017-03-05,10:21:00,7,8,9,\n";
    ASSERT_TRUE(loadText(dir, longLine));
    // Record 3 has 1e999 as its first number, which ends the reading, so record 4 is not taken
    // although it is well formed.
    EXPECT_EQ(store.recordCount, 2);
    EXPECT_DOUBLE_EQ(store.channelData[2][1], 6.0);
    EXPECT_EQ(store.recordTimes[3], 0u);
}

TEST_F(ReaderTest, RepeatedIndexesStopAtTheLayoutsRecordLimit) {
    std::string text = "  #4,Date,Time,\n";
    for (int n = 0; n < 32500; ++n) {
        text += "    1,2017-03-05,10:20:30,1,2,3,\n";
    }
    ASSERT_TRUE(loadText(dir, text));
    EXPECT_EQ(store.recordCount, store.recordLimit);
    EXPECT_EQ(store.recordCount, 32400);
    EXPECT_EQ(dataFile.recordsBeyondLimit, 100);
}

// A file with more records than the store holds opens with what fits, and says so in a pop-up:
// never cut short in silence.
TEST_F(ReaderTest, OpeningAFileWithMoreRecordsThanTheStoreHoldsSaysHowManyWereNotRead) {
    loadMonitorPanel();
    std::string text = "  #1,Date,Time,\n";
    for (int n = 1; n <= 32405; ++n) text += std::to_string(n) + ",2017-03-05,10:20:30,1,\n";
    const std::string path = dir + "/long.csv";
    writeFile(path, text);
    ASSERT_TRUE(openDataFile(path));
    EXPECT_EQ(store.recordCount, 32400);
    // Exactly one pop-up for the whole file, not one for each of the five records left out.
    ASSERT_EQ(countPopups(ui::PopupRequest::Kind::Message), 1);
    const std::string said = ui::PopupLog().back().message;
    EXPECT_NE(
        said.find("The file holds 5 records beyond the 32400 that one recording can hold. Only the first "
                  "32400 records are read."),
        std::string::npos)
        << said;
    EXPECT_NE(messageLine().find("5 records beyond"), std::string::npos) << messageLine();

    // Within the limit: no word about it.
    ui::ClearPopupLog();
    // A second, short file in the same session shows that the count of 5 from the long one does
    // not linger.
    writeFile(path, fixture("type4.csv"));
    ASSERT_TRUE(openDataFile(path));
    EXPECT_EQ(dataFile.recordsBeyondLimit, 0);
    EXPECT_EQ(countPopups(ui::PopupRequest::Kind::Message), 0);
}

TEST_F(ReaderTest, RandomBytesLoadWithoutHarm) {
    // The seed is fixed, and the standard defines the sequence of mt19937, so a round that fails
    // can be repeated with the same bytes.
    std::mt19937 random(20170306);
    for (int round = 0; round < 20; ++round) {
        // Even rounds start with a type 7 header and odd rounds without one, so both ways into the
        // parser are tried.
        std::string text = round % 2 == 0 ? "  #7,\n" : "";
        const int size = 1 + static_cast<int>(random() % 200000);
        for (int i = 0; i < size; ++i) {
            // Mostly characters that occur in record lines, so the parser gets past the start.
            const char alphabet[] = "0123456789,-:. \n\r#aZ\t";
            // About one character in four can be any byte, zero bytes included. The others come
            // from the alphabet, where the - 1 leaves out the zero that ends the string literal.
            text +=
                random() % 4 == 0 ? static_cast<char>(random()) : alphabet[random() % (sizeof alphabet - 1)];
        }
        const std::string path = dir + "/random.csv";
        writeFile(path, text);
        const int32_t before = store.recordCount;
        std::string error;
        // Either outcome is accepted, as random text may contain a readable record. A refusal must
        // give this one reason, since the file itself exists and can be opened.
        if (!loadDataFile(path, &error)) {
            EXPECT_EQ(error, "no record in it could be read");
            EXPECT_EQ(store.recordCount, before);  // refused files leave the store alone
        }
        EXPECT_GE(store.recordCount, 0);
        EXPECT_LE(store.recordCount, store.recordLimit);
    }
}

TEST_F(ReaderTest, OpenCommandLoadsTheChosenFileAndTellsSo) {
    loadMonitorPanel();
    local.fileOpenPath = dir;
    linkState.loggerId = "ROOM12";
    // Only the commit event acts; a cancelled dialog changes nothing.
    EXPECT_EQ(cOpenFileCallBack(0, 0, ui::EVENT_LEFT_CLICK, nullptr, 0, 0), 0);
    EXPECT_TRUE(ui::PopupLog().empty());
    // No file has been chosen yet, so this commit shows the dialog request and then behaves like a
    // cancelled one.
    cOpenFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    const ui::PopupRequest request = ui::PopupLog()[0];
    EXPECT_EQ(request.defaultDirectory, dir);
    EXPECT_EQ(request.title, "Open");
    EXPECT_EQ(request.pattern, "*.csv");
    EXPECT_EQ(request.typeList, "ASCII files(*.csv)");
    EXPECT_FALSE(request.saveDialog);
    EXPECT_EQ(linkState.loggerId, "ROOM12");

    const std::string path = dir + "/records.csv";
    writeFile(path, fixture("type10.csv"));
    chooseFile(path);
    // Set before opening so that the check further down shows that reading a file leaves the state
    // of the download alone.
    app.linkStatus = LINK_DOWNLOAD_DONE;
    cOpenFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    EXPECT_EQ(store.recordCount, goldenRecords);
    EXPECT_EQ(dataFile.dataFilePath, path);
    EXPECT_EQ(messageLine(), "Data file opened.");
    std::string status;
    ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_STATUS_DISPLAY, &status);
    EXPECT_EQ(status, "File name: " + path);
    // The file's own identifier; the attached logger keeps its own.
    EXPECT_EQ(store.recording.loggerId, "ROOM12");
    EXPECT_EQ(store.recording.origin, RecordsOrigin::File);
    EXPECT_EQ(app.linkStatus, LINK_DOWNLOAD_DONE);
    EXPECT_EQ(countPopups(ui::PopupRequest::Kind::Message), 0);
}

// Runs the Open command on paths that cannot be opened and on files that hold no usable record.
// Each must give one pop-up with path and reason, and the store, the source path, the message line
// and the identifier field must be as before.
TEST_F(ReaderTest, FileWithoutReadableRecordsIsRefusedWithItsReason) {
    loadMonitorPanel();
    fillStore(7);
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, "ID1=ROOM12");
    sendUserMessage("Download complete.");
    std::filesystem::create_directory(dir + "/folder");
    // A link that points to itself, so following it fails with the system's error for too many
    // links.
    std::filesystem::create_symlink(dir + "/loop.csv", dir + "/loop.csv");
    const std::string noSuchFile = "no such file";
    const std::string notRegular = "not a regular file (a folder, device or pipe)";
    const std::string noRecord = "no record in it could be read";
    const struct {
        std::string path;
        // Null leaves the path as it is, which is needed for the missing file, the folder, the
        // device and the link. An empty string is different: it creates an empty file.
        const char* text;  // written to the path first unless null
        std::string reason;
    } cases[] = {
        {dir + "/missing.csv", nullptr, noSuchFile},
        {dir + "/folder", nullptr, notRegular},
        {"/dev/zero", nullptr, notRegular},
        // The Open dialog takes a link that leads nowhere; the reason is the command line's.
        {dir + "/loop.csv", nullptr, "Too many levels of symbolic links"},
        {dir + "/empty.csv", "", noRecord},
        {dir + "/header.csv", typeSevenHeader, noRecord},
        {dir + "/words.csv", "  #4\tDate\tTime\nnot a record\n    2\t2017-03-05\t10:20:30\t1\n", noRecord},
        {dir + "/pixels.csv", "\x89PNG\r\n\x1a\n", noRecord},
    };
    // The store is filled once, before the loop, so damage done by one refused file would also
    // show in the cases after it. In words.csv the good record comes after a line that is no
    // record, and the reading has already ended there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.text != nullptr) {
            writeFile(c.path, c.text);
        }
        ui::ClearPopupLog();
        chooseFile(c.path);
        // Taken before the command runs, because a refused file must not become the source of the
        // records still in memory.
        const std::string source = dataFile.dataFilePath;
        cOpenFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
        ASSERT_EQ(countPopups(ui::PopupRequest::Kind::Message), 1);
        EXPECT_EQ(ui::PopupLog().back().title, "File Open Error! ");
        EXPECT_EQ(ui::PopupLog().back().message, c.path + ": " + c.reason);
        EXPECT_EQ(dataFile.dataFilePath, source) << "the records still come from where they came from";
        // The records in memory, the layout and the window stay as they were.
        EXPECT_EQ(store.recordCount, goldenRecords);
        EXPECT_EQ(store.recording.deviceType, 7);
        EXPECT_EQ(store.liveChannelMask, 0x1F);
        EXPECT_EQ(store.recording.loggerId, "ROOM12");
        EXPECT_EQ(store.recording.sampleInterval, interval);
        EXPECT_EQ(store.recordTimes[0], firstTime);
        EXPECT_DOUBLE_EQ(store.channelData[0][0], 20.95);
        EXPECT_DOUBLE_EQ(store.channelData[4][5], 2.5);
        EXPECT_EQ(messageLine(), "Download complete.");
        std::string id;
        ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, &id);
        EXPECT_EQ(id, "ID1=ROOM12");
    }
}

// Several system errors share one wording, such as ENOENT and ENOTDIR. An error without a wording
// of its own, here EIO, falls back on the system's text, which is why the error number is passed
// along with the problem.
TEST_F(ReaderTest, ReasonsAreTheUsersWordsFromTheLanguageFile) {
    const struct {
        int error;
        std::string expected;
    } cases[] = {
        {ENOENT, "no such file"},
        {ENOTDIR, "no such file"},
        {EACCES, "permission refused"},
        {EPERM, "permission refused"},
        {EISDIR, "not a regular file (a folder, device or pipe)"},
        {EIO, std::strerror(EIO)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileProblemText(fileopen::problemOf(c.error), c.error), c.expected) << c.error;
    }
    // Replacing the text at run time shows that the wording is looked up when the reason is asked
    // for.
    setUiText("ERRFilePermission", "Zugriff verweigert");
    EXPECT_EQ(fileProblemText(fileopen::Problem::PermissionRefused, EACCES), "Zugriff verweigert");
    setUiText("ERRFileLinkLoop", "Zu viele Ebenen aus symbolischen Links");
    EXPECT_EQ(fileProblemText(fileopen::problemOf(ELOOP), ELOOP), "Zu viele Ebenen aus symbolischen Links");
}

TEST_F(ReaderTest, DatesAreReadInTheOrderTheFileWasSavedIn) {
    // Saved under each setting, read under each: the dates hold, and the message names the order
    // assumed when it is not the setting's. The 27th and 28th leave one two-digit order only.
    const char* notes[3] = {"Dates read as month-day-year.", "Dates read as day-month-year.",
                            "Dates read as year-month-day."};
    loadMonitorPanel();
    for (uint8_t saved = 0; saved < 3; ++saved) {
        for (uint8_t setting = 0; setting < 3; ++setting) {
            SCOPED_TRACE("saved " + std::to_string(saved) + ", read " + std::to_string(setting));
            fillStore(7);
            local.dateFormat = saved;
            std::string error;
            ASSERT_TRUE(saveDataFile(dir + "/dates.csv", &error)) << error;
            // Emptied between saving and loading, so the times checked below can only come from
            // the file.
            clearLoggedData();
            local.dateFormat = setting;
            ASSERT_TRUE(loadDataFile(dir + "/dates.csv", &error)) << error;
            ASSERT_EQ(store.recordCount, goldenRecords);
            for (int32_t n = 0; n < goldenRecords; ++n) {
                EXPECT_EQ(store.recordTimes[n], firstTime + static_cast<uint32_t>(n) * interval) << n;
            }
            // The order is named only when it differs from the setting. Saved with 0 and read with
            // 2 gives "Data file opened. Dates read as month-day-year."
            EXPECT_EQ(messageLine(), saved == setting ? std::string("Data file opened.")
                                                      : std::string("Data file opened. ") + notes[saved]);
        }
    }
    // 05-03-2017 fits both two-digit orders: the setting decides, and a year-first setting,
    // which cannot, leaves it to month first; the message line says the order was a guess.
    const struct {
        uint8_t setting;
        int32_t month, day;
        const char* message;
    } ambiguous[] = {
        {0, 5, 3,
         "Data file opened. The file's dates fit more than one order; the setting decides. "
         "Dates read as month-day-year."},
        {1, 3, 5,
         "Data file opened. The file's dates fit more than one order; the setting decides. "
         "Dates read as day-month-year."},
        {2, 5, 3,
         "Data file opened. The file's dates fit more than one order; the setting decides. "
         "Dates read as month-day-year."},
    };
    for (const auto& c : ambiguous) {
        SCOPED_TRACE(static_cast<int>(c.setting));
        local.dateFormat = c.setting;
        // A single record without a date of saving or a sample rate, so nothing in the file can
        // settle the order.
        ASSERT_TRUE(loadText(dir, std::string(typeSevenHeader) + "    1,05-03-2017,10:20:30,1,2,3,4,5,\n"));
        int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        cRtc2BRtc(store.recordTimes[0], &year, &month, &day, &hour, &minute, &second);
        EXPECT_EQ(year, 2017);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(messageLine(), c.message);
    }
    // Dates that are real under no order are read as the setting says, as ever.
    local.dateFormat = 1;
    // Day and month 0 exist in no order, so no order is reported as guessed or assumed and the
    // plain message stays. The record is still loaded.
    ASSERT_TRUE(loadText(dir, std::string(typeSevenHeader) + "    1,00-00-2100,00:00:00,1,2,3,4,5,\n"));
    EXPECT_EQ(messageLine(), "Data file opened.");
}

TEST_F(ReaderTest, AFileKeepsItsOwnIdentifierAndTheFieldNamesTheAttachedLogger) {
    loadMonitorPanel();
    // Differs from the ROOM12 stored in the fixture, so each check below shows which of the two
    // identifiers was used.
    linkState.loggerId = "COLD3";
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, "ID1=COLD3");
    const std::string path = dir + "/records.csv";
    writeFile(path, fixture("type10.csv"));  // saved by ROOM12
    chooseFile(path);
    cOpenFileCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    ASSERT_EQ(store.recordCount, goldenRecords);
    std::string id;
    ui::GetCtrlVal(app.monitorPanel, layout::MONITOR_ID_DISPLAY, &id);
    EXPECT_EQ(id, "ID1=COLD3");
    // The suggested name starts with the identifier of the records, not with that of the attached
    // logger.
    EXPECT_EQ(suggestedDataFileName().rfind("ROOM12_", 0), 0u);
    std::string error;
    ASSERT_TRUE(saveDataFile(dir + "/again.csv", &error)) << error;
    EXPECT_NE(readFile(dir + "/again.csv").find(",ID1=,ROOM12\n"), std::string::npos);
    // A file without the item names no logger.
    writeFile(path, std::string(typeSevenHeader) + "    1,2017-03-05,10:20:30,1.5,2,3,4,5,\n");
    ASSERT_TRUE(loadDataFile(path, &error)) << error;
    // The identifier is emptied. Neither ROOM12 from the file read before nor COLD3 from the
    // attached logger may stand in for it.
    EXPECT_EQ(store.recording.loggerId, "");
}

}  // namespace
}  // namespace filestest
