// Misbehaviour on purpose, the line rate, and hang-ups: what the program's robustness tests rely on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "PtyPeer.h"

using namespace meltrix::sim;
using namespace simtest;
using namespace std::chrono_literals;

namespace {

// A failed start is reported with its error text but does not end the test, because EXPECT_TRUE
// carries on; the caller owns the simulator returned.
std::unique_ptr<Simulator> started(const Config& config) {
    auto simulator = std::make_unique<Simulator>(config);
    std::string error;
    EXPECT_TRUE(simulator->start(&error)) << error;
    return simulator;
}

// Characters that garbage must not contain, so that junk can never pass for the start of an answer
// line.
bool isKeywordChar(char c) {
    return std::string_view(">imdv'").find(c) != std::string_view::npos;
}

// lstat looks at the link itself, so a link left dangling after its pty has gone still counts as
// existing; stat would miss it.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// With an error code, a missing link gives an empty string instead of an exception, and the
// comparison at the caller then fails normally.
std::string linkTarget(const std::string& path) {
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string();
}

}  // namespace

// One row per fault: setUp switches it on, and check looks only for its trace on the wire. That
// the records survive is tested once for all rows, in the loop below.
struct WireFaultCase {
    const char* name;
    std::function<void(Config&)> setUp;
    // Checks the raw bytes and the reads they came in.
    std::function<void(const PtyPeer&)> check;
};

TEST(SimulatorFaults, EachWireFaultShowsAndTheRecordsStayIntact) {
    const WireFaultCase cases[] = {
        {"line feed after carriage return", [](Config& c) { c.faults.lineFeedAfterCr = true; },
         [](const PtyPeer& peer) {
             for (size_t i = peer.buffer.find('\r'); i != std::string::npos;
                  i = peer.buffer.find('\r', i + 1)) {
                 // Guards the index on the next line. In a lambda a failed ASSERT leaves only the
                 // lambda, so the record checks still run.
                 ASSERT_LT(i + 1, peer.buffer.size());
                 EXPECT_EQ(peer.buffer[i + 1], '\n');
             }
         }},
        {"apostrophe keyword", [](Config& c) { c.faults.apostropheRecords = true; },
         [](const PtyPeer& peer) {
             for (const std::string& line : splitLines(peer.buffer)) {
                 EXPECT_EQ(line.substr(0, 2), "' ");
             }
         }},
        {"over-long tokens", [](Config& c) { c.faults.overlongTokenLength = 40; },
         [](const PtyPeer& peer) {
             for (const std::string& line : splitLines(peer.buffer)) {
                 // 41 is the separating space plus the 40 letters, so the long token must be a
                 // field of its own at the end of the line.
                 EXPECT_EQ(line.substr(line.size() - 41), " " + std::string(40, 'x'));
             }
         }},
        {"over-long lines", [](Config& c) { c.faults.overlongLineEvery = 3; },
         [](const PtyPeer& peer) {
             size_t longLines = 0;
             for (const std::string& line : splitLines(peer.buffer)) {
                 // splitLines drops the carriage return, so 1500 counts the text alone. Ten
                 // records with the fault on every third give 10 / 3 = 3 such lines.
                 longLines += line.size() == 1500 ? 1 : 0;
             }
             EXPECT_EQ(longLines, 3u);
         }},
        {"garbage between lines", [](Config& c) { c.faults.garbageEvery = 2; },
         [](const PtyPeer& peer) {
             size_t junk = 0;
             for (const std::string& line : splitLines(peer.buffer)) {
                 if (line.rfind("d ", 0) == 0) {
                     continue;
                 }
                 // Whatever does not start with "d " is junk; one piece for every second of the 10
                 // records makes 5.
                 ++junk;
                 EXPECT_FALSE(line.empty());
                 EXPECT_EQ(std::count_if(line.begin(), line.end(),
                                         [](char c) { return isKeywordChar(c) || c == ' ' || c == '\n'; }),
                           0);
             }
             EXPECT_EQ(junk, 5u);
         }},
        {"bursts of lines",
         [](Config& c) {
             c.baud = 9600;
             c.faults.burstLines = 5;
         },
         [](const PtyPeer& peer) {
             // At 9600 baud single lines trickle in; a burst arrives in one piece.
             size_t most = 0;
             for (const PtyPeer::Read& read : peer.reads) {
                 // Needs the separate reads, since the joined buffer no longer shows what arrived
                 // together. One read may catch more than a burst, hence "at least" in the check
                 // below.
                 most = std::max<size_t>(most, std::count(read.bytes.begin(), read.bytes.end(), '\r'));
             }
             EXPECT_GE(most, 5u);
         }},
        {"split lines",
         [](Config& c) {
             c.faults.splitPieces = 3;
             c.faults.splitPauseMs = 60;
         },
         [](const PtyPeer& peer) {
             // The first record's first byte and its carriage return are two pauses apart.
             ASSERT_FALSE(peer.reads.empty());
             const auto first = peer.reads.front().at;
             for (const PtyPeer::Read& read : peer.reads) {
                 if (read.bytes.find('\r') != std::string::npos) {
                     // Three pieces have two pauses of 60 ms between them, 120 ms in all; asking
                     // for 100 ms leaves room for jitter. Only the first carriage return counts,
                     // as later ones would include the pauses of earlier records.
                     EXPECT_GE(read.at - first, 100ms);
                     break;
                 }
             }
         }},
    };
    for (const WireFaultCase& test : cases) {
        SCOPED_TRACE(test.name);
        Config config;
        config.points = 20;  // 10 records of type 2
        test.setUp(config);
        auto simulator = started(config);
        PtyPeer peer(simulator->slavePath());
        peer.send("D\r");
        const auto deadline = SteadyClock::now() + 5000ms;
        // Reads before asking for the state, because the download may not have begun right after
        // the send. A quiet spell alone does not prove the end, so it repeats while the simulator
        // is still downloading, up to the deadline.
        do {
            peer.readQuiet(150ms);
        } while (simulator->state().downloading && SteadyClock::now() < deadline);
        test.check(peer);

        std::vector<std::string> records;
        for (std::string line : splitLines(peer.buffer)) {
            if (!line.empty() && line[0] == '\n') {
                // Lines are cut at the carriage return, so a line feed sent after it turns up at
                // the front of the next line.
                line.erase(0, 1);
            }
            if (line.rfind("d ", 0) == 0 || line.rfind("' ", 0) == 0) {
                // Cuts off padding that begins with " x"; without any, find returns npos and the
                // whole line is kept.
                records.push_back(line.substr(0, line.find(" x")));
            }
        }
        ASSERT_EQ(records.size(), 10u);
        for (uint32_t i = 0; i < 10; ++i) {
            // Skips the keyword, so records sent with an apostrophe compare equal to those with
            // "d". Mask 3 selects both channels of type 2.
            EXPECT_EQ(records[i].substr(1), expectedRecord(config, i, 3).substr(1));
        }
    }
}

TEST(SimulatorFaults, SilenceStallsTheDownloadButNotTheLogger) {
    Config config;
    config.faults.silenceAfter = 3;
    auto simulator = started(config);
    PtyPeer peer(simulator->slavePath());
    peer.send("D\r");
    peer.readQuiet(300ms);
    EXPECT_EQ(splitLines(peer.buffer).size(), 3u);
    EXPECT_TRUE(simulator->state().downloadStalled);

    // Drops the three records, so that the comparison below sees the identification answer alone.
    peer.buffer.clear();
    peer.send("I\r");
    peer.readLines(1);
    EXPECT_EQ(peer.buffer, "i ROOM12 40236 V2.1\r");
    // Quitting must clear the stall as well as the download. The simulator handles it in its own
    // time, so the test waits for the state.
    peer.send("Q\r");
    ASSERT_TRUE(simulator->waitFor(
        [](const SimulatorState& s) { return !s.downloading && !s.downloadStalled; }, 2000ms));
}

TEST(SimulatorFaults, HangUpAfterRecordsThenComeBackOnANewPty) {
    TempDir dir;
    Config config;
    config.points = 20;
    config.link = dir.file("logger");
    config.faults.hangupAfter = 3;
    config.faults.comeBackAfterMs = 300;
    auto simulator = started(config);
    EXPECT_EQ(linkTarget(config.link), simulator->slavePath());

    {
        // The inner block closes this end of the old pty before the test waits for the new one.
        PtyPeer peer(config.link);
        peer.send("D\r");
        EXPECT_TRUE(peer.waitHangUp(3000ms));
        EXPECT_EQ(splitLines(peer.buffer).size(), 3u);
    }
    // The peer may see the hang-up a moment before the simulator has noted it.
    ASSERT_TRUE(simulator->waitFor([](const SimulatorState& s) { return s.hangups == 1; }, 2000ms));
    SimulatorState state = simulator->state();
    EXPECT_FALSE(state.connected);
    EXPECT_EQ(state.hangups, 1u);
    // The checks from the hang-up to here must finish within the 300 ms before the logger comes
    // back and the link with it; a shorter pause would make them unreliable.
    EXPECT_FALSE(exists(config.link));  // the device is gone

    ASSERT_TRUE(simulator->waitFor([](const SimulatorState& s) { return s.ptyGeneration == 2; }, 3000ms));
    // The earlier copy is a snapshot from before the return, so it has to be fetched again.
    state = simulator->state();
    EXPECT_TRUE(state.connected);
    EXPECT_EQ(linkTarget(config.link), state.slavePath);

    // Back with the same memory; the hang-up happens only once.
    PtyPeer peer(config.link);
    peer.send("I\r");
    peer.readLines(1);
    EXPECT_EQ(peer.buffer, "i ROOM12 40236 V2.1\r");
    peer.send("D\r");
    EXPECT_TRUE(peer.readLines(10));
    // The buffer was not cleared: one identification line plus 10 records make 11, well past the
    // third record where the first hang-up came.
    EXPECT_EQ(splitLines(peer.buffer).size(), 11u);
}

// Closing the master throws away whatever the slave side has not read yet, so a hang-up waits
// until the peer has drained the line. Bytes still on their way into the slave's buffer count as
// unread too; missing them lost the records now and then under load.
TEST(SimulatorFaults, HangUpComesOnlyAfterThePeerHasReadEveryRecord) {
    // The loss depended on timing, so a single round proves little; the trace names the round that
    // failed.
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        Config config;
        // 40 points are 20 records, so the hang-up after 5 falls in the middle of the download.
        config.points = 40;
        config.faults.hangupAfter = 5;
        auto simulator = started(config);
        PtyPeer peer(simulator->slavePath());
        peer.send("D\r");
        ASSERT_TRUE(peer.waitHangUp(3000ms));
        ASSERT_EQ(splitLines(peer.buffer).size(), 5u);
    }
}

TEST(SimulatorFaults, HangUpWithoutComeBackStaysGone) {
    TempDir dir;
    Config config;
    config.link = dir.file("logger");
    auto simulator = started(config);
    PtyPeer peer(config.link);
    simulator->hangUp();
    EXPECT_TRUE(peer.waitHangUp(2000ms));
    ASSERT_TRUE(simulator->waitFor([](const SimulatorState& s) { return !s.connected; }, 2000ms));
    // Here the wait is expected to run out: no reconnection may show during the whole 300 ms.
    EXPECT_FALSE(simulator->waitFor([](const SimulatorState& s) { return s.connected; }, 300ms));
    EXPECT_EQ(simulator->state().ptyGeneration, 1u);
    EXPECT_FALSE(exists(config.link));
}

TEST(SimulatorThrottle, ByteRateFollowsTheBaudRate) {
    struct Case {
        int32_t baud;
        int32_t points;  // about 1.5 s of type 2 records at that rate
    };
    for (const Case test : {Case{38400, 1200}, Case{9600, 300}}) {
        SCOPED_TRACE(test.baud);
        Config config;
        config.baud = test.baud;
        config.points = test.points;
        auto simulator = started(config);
        PtyPeer peer(simulator->slavePath());
        std::string expected;
        // Type 2 stores two points per record, so 1200 points make 600 records and 300 make 150.
        for (uint32_t i = 0; i < static_cast<uint32_t>(test.points / 2); ++i) {
            expected += expectedRecord(config, i, 3) + "\r";
        }
        peer.send("D\r");
        ASSERT_TRUE(
            peer.readUntil([&](const std::string& b) { return b.size() >= expected.size(); }, 10000ms));
        EXPECT_EQ(peer.buffer, expected);
        const double seconds =
            std::chrono::duration<double>(peer.reads.back().at - peer.reads.front().at).count();
        // The clock starts when the first read has returned, so the bytes of that read took none
        // of the measured time and are left out.
        const double rate = static_cast<double>(expected.size() - peer.reads.front().bytes.size()) / seconds;
        // A byte costs ten bits on a serial line, counting start and stop bit: 9600 baud gives 960
        // bytes a second, accepted between 816 and 1104.
        const double nominal = test.baud / 10.0;
        EXPECT_GT(rate, nominal * 0.85);
        EXPECT_LT(rate, nominal * 1.15);
    }
}

TEST(SimulatorLifecycle, ManySimulatorsStartAndStopCleanlyMidStream) {
    TempDir dir;
    // The remainders mix the settings: each of the 10 device types runs twice, and i = 0 combines
    // type 1, baud 0, split lines and live readings.
    for (int i = 0; i < 20; ++i) {
        Config config;
        config.deviceType = 1 + i % 10;
        config.points = 32000;
        config.livePeriodMs = 1;
        config.baud = i % 2 == 0 ? 0 : 38400;
        config.faults.splitPieces = i % 3 == 0 ? 2 : 0;
        config.link = dir.file("logger" + std::to_string(i));
        {
            // Locals are destroyed in reverse order, so the peer closes first and the simulator
            // then stops with most of its data unsent.
            Simulator simulator(config);
            ASSERT_TRUE(simulator.start());
            PtyPeer peer(config.link);
            peer.send(i % 4 == 0 ? "S 1 M 2 0 7\r" : "D\r");
            // Waiting for one line makes sure the stream is running before the block ends.
            peer.readLines(1);
            EXPECT_FALSE(peer.buffer.empty());
        }
        EXPECT_FALSE(exists(config.link));
    }
}
