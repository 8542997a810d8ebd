// The logger's protocol on its own: bytes in, bytes out, and the time given, no line between.
#include <gtest/gtest.h>

#include "PtyPeer.h"
#include "sim/LoggerProtocol.h"

using namespace meltrix::sim;
using namespace std::chrono_literals;
using simtest::expectedRecord;
using TimePoint = LoggerProtocol::TimePoint;

namespace {

// An arbitrary fixed instant: the protocol is handed every time as an argument, so a test moves
// time by adding to t0 and never sleeps.
const TimePoint t0 = TimePoint{} + 1000h;
// The logger's clock in seconds at t0. At t0 + 90 s it reads 5090, which is hex 13E2, the start
// shown in the running-clock case below.
constexpr int64_t clockAtT0 = 5000;

// Holds only for the default model and version; a case that changes either must spell out its own
// reply.
std::string identification(const char* id = "ROOM12") {
    return std::string("i ") + id + " 40236 V2.1\r";
}

}  // namespace

// One protocol per case: setUp edits a default Config before construction, then the whole input
// arrives in a single receive call. The ignored field is the expected ignoredLines count, since a
// refused line shows no other sign in the reply.
struct ReplyCase {
    const char* name;
    std::function<void(Config&)> setUp;
    std::string input;  // all of it at t0 + 90 s
    std::string reply;
    uint32_t ignored;
};

TEST(LoggerProtocol, EachCommandGetsItsReplyByteForByte) {
    const auto none = [](Config&) {};
    const ReplyCase cases[] = {
        {"identification", none, "I\r", identification(), 0},
        {"status", none, "M\r", "m 1200 60 M 0F2B 3A40 3\r", 0},
        {"type 7, imperial, small start",
         [](Config& c) {
             // Five fields per record give mask 31, and 100 points are exactly 20 records, so the
             // count is reported unchanged.
             c.deviceType = 7;
             c.loggerId = "LAB-7";
             c.version = "V3.0";
             c.points = 100;
             c.interval = 10;
             c.unit = 'F';
             // 65538 is hex 00010002; the status line sends the high and low halves apart, each
             // padded to four digits.
             c.start = 65538;
         },
         "I\rM\r", "i LAB-7 40418 V3.0\rm 100 10 F 0001 0002 31\r", 0},
        {"type 5 holds whole records only",
         [](Config& c) {
             c.deviceType = 5;
             // Three fields per record: 1001 points hold 333 whole records, so 999 is announced
             // and the two left over are dropped.
             c.points = 1001;
             c.start = 0xFFFFFFFFu;
         },
         "M\r", "m 999 60 M FFFF FFFF 7\r", 0},
        {"blanks and tabs around a command", none, "  M\t\r", "m 1200 60 M 0F2B 3A40 3\r", 0},
        {"unknown, malformed and empty lines answer nothing", none,
         "X\ri\rI I\rC abc\rC 99999999999\rJ ONLY\rA 1 2 3 4\rS 600 M 4 8 3\rS 600 MM 1 8 3\rD now\r\r", "",
         11},
        {"an over-long line is ignored whole, the next is answered", none, std::string(2000, 'I') + "\rI\r",
         identification(), 1},
        {"a new identifier shows", none, "J LAB12 1\rI\r", identification("LAB12"), 0},
        {"a plan with a start time", none, "S 60 M 254500000 1 1\rM\r", "m 1000 60 M 0F2B 5CA0 1\r", 0},
        {"a start mode starts from the running clock", none, "S 600 I 1 8 3\rM\r",
         "m 8000 600 I 0000 13E2 3\r", 0},
        {"a start mode after a clock setting", none, "C 254493015\rS 600 I 1 8 3\rM\r",
         "m 8000 600 I 0F2B 4157 3\r", 0},
        {"line feed after the carriage return", [](Config& c) { c.faults.lineFeedAfterCr = true; }, "I\r",
         "i ROOM12 40236 V2.1\r\n", 0},
        {"over-long token", [](Config& c) { c.faults.overlongTokenLength = 3; }, "I\r",
         "i ROOM12 40236 V2.1 xxx\r", 0},
        {"announced points", [](Config& c) { c.faults.announcedPoints = -5; }, "M\r",
         "m -5 60 M 0F2B 3A40 3\r", 0},
        {"junk line after every second line",
         [](Config& c) {
             // Two identification requests give two reply lines, so the junk follows the second
             // one only. Its 20 characters run through the 16 hex digits and begin again at 0.
             c.faults.overlongLineEvery = 2;
             c.faults.overlongLineLength = 20;
         },
         "I\rI\r", identification() + identification() + "0123456789ABCDEF0123\r", 0},
    };
    for (const ReplyCase& test : cases) {
        SCOPED_TRACE(test.name);
        Config config;
        test.setUp(config);
        LoggerProtocol protocol(config, clockAtT0, t0);
        // The clock does not move between the lines of one call. That is why a plan sent right
        // after "C 254493015" starts at exactly that value, hex 0F2B 4157.
        const LoggerReply reply = protocol.receive(test.input, t0 + 90s);
        EXPECT_EQ(reply.bytes(), test.reply);
        EXPECT_EQ(protocol.state().ignoredLines, test.ignored);
        // Each carriage return ends a command line, whether it is answered, refused or empty.
        EXPECT_EQ(protocol.state().commandLines,
                  static_cast<uint32_t>(std::count(test.input.begin(), test.input.end(), '\r')));
        // The reply carries one entry per line as well, so refused lines must appear there too.
        EXPECT_EQ(reply.commands.size(), protocol.state().commandLines);
    }
}

TEST(LoggerProtocol, ACommandMayComeInPieces) {
    struct Step {
        std::string input;
        std::string reply;
    };
    // The steps of a case share one protocol, so an unfinished line has to survive between calls.
    // In the last case the line reaches 2500 characters only across two pieces, and still counts
    // as one over-long line.
    const std::vector<Step> cases[] = {
        {{"I", ""}, {"\r", identification()}},
        {{"M\rI", "m 1200 60 M 0F2B 3A40 3\r"}, {"\r", identification()}},
        {{"J LA", ""}, {"B 1", ""}, {"\rI\r", identification("LAB")}},
        {{std::string(1500, 'M'), ""}, {std::string(1000, 'M') + "\rI\r", identification()}},
    };
    for (const std::vector<Step>& steps : cases) {
        SCOPED_TRACE(steps.front().input.substr(0, 10));
        LoggerProtocol protocol(Config{}, clockAtT0, t0);
        for (const Step& step : steps) {
            EXPECT_EQ(protocol.receive(step.input, t0).bytes(), step.reply);
        }
    }

    // A piece received before the line went away is no part of what follows.
    LoggerProtocol protocol(Config{}, clockAtT0, t0);
    protocol.receive("I", t0);
    protocol.lineLost();
    // Had the "I" been kept, this carriage return would complete it and bring an identification.
    // Instead it ends an empty line, which counts as ignored.
    EXPECT_EQ(protocol.receive("\r", t0).bytes(), "");
    EXPECT_EQ(protocol.state().ignoredLines, 1u);
}

TEST(LoggerProtocol, SettingsAreKeptAndLogged) {
    LoggerProtocol protocol(Config{}, clockAtT0, t0);
    // Settings are accepted silently, so state and events are the only evidence that they took
    // effect. The unknown "X" checks that a refused line leaves the earlier settings alone.
    EXPECT_EQ(protocol.receive("C 100\rJ LAB 1\rA 3 300 -50 0 0\rX\r", t0).bytes(), "");
    const LoggerState& state = protocol.state();
    EXPECT_EQ(state.clockValue, 100);
    // The clock counts whole seconds from the moment it was set: 7.5 s after 100 it reads 107, not
    // 108.
    EXPECT_EQ(protocol.clock().read(t0 + 7500ms), 107);
    EXPECT_EQ(state.loggerId, "LAB");
    EXPECT_EQ(state.sleepMode, 1);
    EXPECT_EQ(state.alarms.ch1Low, -50);
    EXPECT_EQ(state.clockSetCount + state.idSetCount + state.alarmSetCount, 3u);
    // Each received line is logged before its effect, in order of arrival.
    const std::vector<std::string> events = {
        "RX C 100",       "CLOCK 100",          "RX J LAB 1",
        "ID LAB sleep=1", "RX A 3 300 -50 0 0", "ALARM mask=3 h1=300 l1=-50 h2=0 l2=0",
        "RX X",           "IGNORED X",
    };
    EXPECT_EQ(protocol.takeEvents(), events);
    // Taking the events also empties the list, so a second call finds nothing.
    EXPECT_TRUE(protocol.takeEvents().empty());
}

TEST(LoggerProtocol, DownloadHandsOutEachRecordAndEndsWhenTheLastHasGone) {
    Config config;
    config.deviceType = 7;
    config.points = 10;
    config.mask = 0x05;
    LoggerProtocol protocol(config, clockAtT0, t0);
    const LoggerReply reply = protocol.receive("D\r", t0);
    // A download brings no reply lines of its own; the caller fetches the records one at a time
    // through nextRecord.
    EXPECT_TRUE(reply.lines.empty());
    EXPECT_TRUE(reply.dropStream);
    ASSERT_TRUE(protocol.downloading());
    // Mask 5 picks two fields, so 10 points make 5 records.
    ASSERT_EQ(protocol.recordsToMake(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        const LoggerLine line = protocol.nextRecord();
        EXPECT_EQ(line.bytes(), expectedRecord(config, i, 0x05) + "\r");
        EXPECT_EQ(line.kind, LineKind::stream);
        EXPECT_EQ(line.records, 1u);
        EXPECT_EQ(line.download, 1u);
    }
    // Making a record is not sending it: all five have been made, yet the download stays open
    // until sent has reported the fifth.
    protocol.sent(4, 0);
    EXPECT_TRUE(protocol.state().downloading);
    protocol.sent(1, 0);
    EXPECT_FALSE(protocol.state().downloading);
    EXPECT_EQ(protocol.state().recordsSent, 5u);
    EXPECT_EQ(protocol.takeEvents().back(), "DOWNLOAD done records=5");

    // A quit ends the next download early; the line already on its way still counts.
    protocol.receive("D\r", t0);
    EXPECT_EQ(protocol.nextRecord().download, 2u);
    // The count of sent records starts afresh with each download.
    EXPECT_EQ(protocol.state().recordsSent, 0u);
    EXPECT_TRUE(protocol.receive("Q\r", t0).dropStream);
    EXPECT_FALSE(protocol.state().downloading);
    // This record was made before the quit and is reported afterwards. It raises recordsSent to 1,
    // while the stop event keeps the 0 that held when the quit came.
    protocol.sent(1, 0);
    EXPECT_EQ(protocol.state().recordsSent, 1u);
    EXPECT_EQ(protocol.takeEvents().back(), "DOWNLOAD stop (Q) records=0");
}

TEST(LoggerProtocol, RecordFaultsChangeTheirBytesAndSilenceStallsTheDownload) {
    Config config;
    config.points = 20;  // 10 records
    config.faults.apostropheRecords = true;
    config.faults.garbageEvery = 2;
    config.faults.silenceAfter = 3;
    LoggerProtocol protocol(config, clockAtT0, t0);
    EXPECT_TRUE(protocol.receive("I\rD\r", t0).lines.front().extra.empty());  // line 1
    // The silence fault limits what may be made: 3 of the 10 records.
    ASSERT_EQ(protocol.recordsToMake(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LoggerLine line = protocol.nextRecord();  // lines 2 to 4
        EXPECT_EQ(line.text, expectedRecord(config, i, 0x03, "'") + "\r");
        ASSERT_EQ(line.extra.size(), i % 2 == 0 ? 1u : 0u);
        if (!line.extra.empty()) {
            const std::string& junk = line.extra.front();
            // Junk must hold no character that could pass for the start of a reply, such as the
            // record's "d" or the apostrophe used here, and no blank or line feed.
            EXPECT_EQ(junk.find_first_of(std::string_view("\n \t>imdv'")), std::string::npos) << junk;
            // The first carriage return is also the last character, so the junk is exactly one
            // line.
            EXPECT_EQ(junk.find('\r'), junk.size() - 1);
        }
    }
    // A stalled download still counts as running; only the quit below clears the stall.
    EXPECT_TRUE(protocol.state().downloadStalled);
    EXPECT_TRUE(protocol.state().downloading);
    protocol.receive("Q\r", t0);
    EXPECT_FALSE(protocol.state().downloadStalled);
}

TEST(LoggerProtocol, LiveReadingsComeOncePerPeriodUntilQuit) {
    Config config;
    config.deviceType = 9;
    LoggerProtocol protocol(config, clockAtT0, t0);
    // Start mode 2 asks for live readings instead of a recording, and the interval of 3 becomes
    // the period in seconds.
    EXPECT_TRUE(protocol.receive("S 3 M 2 0 7\r", t0).dropStream);
    EXPECT_TRUE(protocol.state().live);
    ASSERT_EQ(protocol.nextLiveAt(), t0 + 3s);
    const auto reading = [&](uint32_t index) {
        const std::vector<int32_t> fields = liveFields(config, index);
        EXPECT_EQ(fields.size(), 2u);
        return "v " + std::to_string(fields[0]) + " " + std::to_string(fields[1]) + "\r";
    };

    EXPECT_FALSE(protocol.liveLine(t0 + 2s, true));
    std::optional<LoggerLine> line = protocol.liveLine(t0 + 3s, true);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->bytes(), reading(0));
    EXPECT_EQ(line->live, 1u);
    EXPECT_FALSE(protocol.liveLine(t0 + 6s, false));  // no room: this reading is passed over
    // The skipped reading used up its time slot but not its number, so reading 1 comes now rather
    // than reading 2.
    line = protocol.liveLine(t0 + 9s, true);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->bytes(), reading(1));
    // Late by several periods: one reading, and the next a whole period on.
    line = protocol.liveLine(t0 + 20s, true);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->bytes(), reading(2));
    // The next time is counted from the late call, 20 + 3, not from the missed slots at 12, 15 and
    // 18 s, so there is no burst to catch up.
    EXPECT_EQ(protocol.nextLiveAt(), t0 + 23s);
    EXPECT_FALSE(protocol.liveLine(t0 + 20s, true));

    // The first argument counts records and the second live lines; the stop event takes its total
    // from here.
    protocol.sent(0, 3);
    EXPECT_EQ(protocol.state().liveLinesSent, 3u);
    EXPECT_TRUE(protocol.receive("Q\r", t0 + 21s).dropStream);
    EXPECT_FALSE(protocol.state().live);
    EXPECT_FALSE(protocol.nextLiveAt());
    EXPECT_EQ(protocol.takeEvents().back(), "LIVE stop lines=3");
    // Live readings are not stored: the held records stay as they were.
    EXPECT_EQ(protocol.state().status.points, 1200);
}
