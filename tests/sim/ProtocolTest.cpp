// The simulator's answers to each host command, read back through its pty.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "PtyPeer.h"

using namespace meltrix::sim;
using namespace simtest;
using namespace std::chrono_literals;

namespace {

// A running simulator with the host's end of its line already open. The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a constructor, so a failed start is reported and the
// test carries on.
struct Session {
    explicit Session(Config config) : simulator(std::move(config)) {
        std::string error;
        started = simulator.start(&error);
        EXPECT_TRUE(started) << error;
        peer = std::make_unique<PtyPeer>(simulator.slavePath());
        EXPECT_TRUE(peer->isOpen());
    }

    // Sends a command and returns the one answer line it brings, with its "\r".
    std::string ask(const std::string& command) {
        // Clearing first keeps earlier traffic out of the answer. The result is whatever has
        // arrived by then: a partial line or nothing after a time-out, or more than one line when
        // the logger is streaming.
        peer->buffer.clear();
        peer->send(command);
        peer->readLines(1);
        return peer->buffer;
    }

    // Members are destroyed in reverse order, so the peer closes its end before the simulator
    // goes.
    Simulator simulator;
    bool started = false;
    std::unique_ptr<PtyPeer> peer;
};

Config withType(int deviceType) {
    Config config;
    config.deviceType = deviceType;
    return config;
}

}  // namespace

// Both answers are taken from one session, so the two strings must fit the same Config.
struct AnswerCase {
    const char* name;
    std::function<void(Config&)> setUp;
    const char* identification;
    const char* status;
};

TEST(SimulatorAnswers, IdentificationAndStatusAreByteExact) {
    const AnswerCase cases[] = {
        {"defaults", [](Config&) {}, "i ROOM12 40236 V2.1\r", "m 1200 60 M 0F2B 3A40 3\r"},
        {"type 7, imperial, small start",
         [](Config& c) {
             c.deviceType = 7;
             c.loggerId = "LAB-7";
             c.version = "V3.0";
             c.points = 100;
             c.interval = 10;
             c.unit = 'F';
             c.start = 65538;
         },
         "i LAB-7 40418 V3.0\r", "m 100 10 F 0001 0002 31\r"},
        {"points rounded down to whole records, largest start",
         [](Config& c) {
             c.deviceType = 5;
             // 1001 points at three fields each hold 333 whole records, hence 999.
             c.points = 1001;
             c.start = 0xFFFFFFFFu;
         },
         "i ROOM12 403918 V2.1\r", "m 999 60 M FFFF FFFF 7\r"},
        {"model code override",
         [](Config& c) {
             c.deviceType = 6;
             // The override changes the reported code only; the mask of 1 in the status still
             // comes from type 6.
             c.modelCode = "403952X";
             c.version = "V1";
         },
         "i ROOM12 403952X V1\r", "m 1200 60 M 0F2B 3A40 1\r"},
        {"recording mask narrower than the model",
         [](Config& c) {
             c.deviceType = 7;
             // Mask 5 leaves two fields per record, so 101 points round down to 100, where all
             // five fields would also give 100 but another mask.
             c.points = 101;
             c.mask = 5;
         },
         "i ROOM12 40418 V2.1\r", "m 100 60 M 0F2B 3A40 5\r"},
        {"empty mask holds nothing",
         [](Config& c) {
             c.deviceType = 10;
             // With no fields there are no records, and the status must report 0 points.
             c.mask = 0;
         },
         "i ROOM12 40492 V2.1\r", "m 0 60 M 0F2B 3A40 0\r"},
    };
    for (const AnswerCase& test : cases) {
        SCOPED_TRACE(test.name);
        Config config;
        test.setUp(config);
        Session session(config);
        EXPECT_EQ(session.ask("I\r"), test.identification);
        EXPECT_EQ(session.ask("M\r"), test.status);
        // Nothing may trail the two answers.
        EXPECT_EQ(session.peer->readQuiet(100ms), "");
    }
}

TEST(SimulatorAnswers, EveryModelReportsItsCodeAndChannels) {
    struct Row {
        int deviceType;
        const char* code;
        int fields;
    };
    const Row rows[] = {{1, "40217", 1},  {2, "40236", 2},  {3, "40251", 2}, {4, "40274", 3},
                        {5, "403918", 3}, {6, "403952", 1}, {7, "40418", 5}, {8, "40433", 3},
                        {9, "40457", 2},  {10, "40492", 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deviceType);
        Config config = withType(row.deviceType);
        // Points count single values, not records, so as many points as fields make exactly one
        // record.
        config.points = row.fields;  // one record
        Session session(config);
        EXPECT_EQ(session.ask("I\r"), std::string("i ROOM12 ") + row.code + " V2.1\r");
        const std::string record = session.ask("D\r");
        ASSERT_EQ(record.substr(0, 2), "d ");
        // A blank stands before each value, so the blanks count the fields: type 4 sends "d" and
        // three values.
        EXPECT_EQ(std::count(record.begin(), record.end(), ' '), row.fields);
    }
}

TEST(SimulatorDownload, SendsEveryRecordOfTheMaskThenStops) {
    struct Case {
        int deviceType;
        int32_t points;
        // No value means all fields of the model, which wireMask then spells out for the expected
        // text.
        std::optional<int32_t> mask;
        int32_t wireMask;
        uint32_t records;
    };
    // Records are points divided by the fields in the mask, rounded down: 25 points over five
    // fields make 5, and 9 points under mask 6 make 4 with one left over.
    const Case cases[] = {
        {7, 25, std::nullopt, 0x1F, 5},
        {2, 20, std::nullopt, 0x03, 10},
        {7, 10, 0x05, 0x05, 5},
        {6, 4, std::nullopt, 0x01, 4},
        {5, 9, 0x06, 0x06, 4},
        {2, 32400, std::nullopt, 0x03, 16200},  // far more than the pty buffers
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.deviceType);
        Config config = withType(test.deviceType);
        config.points = test.points;
        config.mask = test.mask;
        Session session(config);
        std::string expected;
        for (uint32_t i = 0; i < test.records; ++i) {
            expected += expectedRecord(config, i, test.wireMask) + "\r";
        }
        session.peer->send("D\r");
        session.peer->readLines(test.records, 10000ms);
        // The quiet read catches a record too many; such bytes would make the text differ from the
        // expected one.
        EXPECT_EQ(session.peer->buffer + session.peer->readQuiet(150ms), expected);
        const SimulatorState state = session.simulator.state();
        EXPECT_FALSE(state.downloading);
        EXPECT_EQ(state.recordsSent, test.records);
    }
}

TEST(SimulatorDownload, QuitStopsAThrottledDownloadAfterWholeLines) {
    Config config = withType(2);  // 600 records, some seconds at this rate
    config.baud = 9600;
    Session session(config);
    session.peer->send("D\r");
    // Waiting for five lines makes sure the download is under way before the quit is sent.
    ASSERT_TRUE(session.peer->readLines(5));
    // The answer to "I" queues behind whatever the quit still lets through, so its arrival marks
    // the end of the download's lines however slowly either side runs.
    session.peer->send("Q\r");
    session.peer->send("I\r");
    const std::string answer = "i ROOM12 ";
    // The answer counts only once its carriage return is there, since a read may end in the middle
    // of it.
    ASSERT_TRUE(session.peer->readUntil(
        [&](const std::string& bytes) {
            const size_t at = bytes.find(answer);
            return at != std::string::npos && bytes.find('\r', at) != std::string::npos;
        },
        10000ms))
        << session.peer->buffer;
    const std::string download = session.peer->buffer.substr(0, session.peer->buffer.find(answer));
    const std::vector<std::string> lines = splitLines(download);
    EXPECT_LT(lines.size(), 600u) << "the quit did not stop the download";
    ASSERT_FALSE(download.empty());
    // splitLines drops whatever follows the last carriage return, so a record cut short would go
    // unseen without this check.
    EXPECT_EQ(download.back(), '\r') << "the download stopped inside a line";
    for (size_t i = 0; i < lines.size(); ++i) {
        // Comparing by index also proves that the records run from the first without a gap.
        EXPECT_EQ(lines[i], expectedRecord(config, static_cast<uint32_t>(i), 3));
    }
    const SimulatorState state = session.simulator.state();
    EXPECT_FALSE(state.downloading);
    // Records that still arrived after the quit are part of the simulator's count.
    EXPECT_EQ(state.recordsSent, lines.size());

    // A new download starts again at the first record.
    const std::string first = expectedRecord(config, 0, 3) + "\r";
    // The download is still running while this is read, so more than one record may be in the
    // buffer and only the beginning is compared.
    EXPECT_EQ(session.ask("D\r").substr(0, first.size()), first);
    session.peer->send("Q\r");
}

// A live reading holds at most the first three fields: type 7 records five but streams three, and
// type 6 has just one.
struct LiveCase {
    int deviceType;
    size_t fields;
};

TEST(SimulatorLive, StartModeTwoStreamsTheModelsFirstThreeFieldsUntilQuit) {
    const LiveCase cases[] = {{4, 3}, {6, 1}, {7, 3}, {9, 2}};
    for (const LiveCase& test : cases) {
        SCOPED_TRACE(test.deviceType);
        Config config = withType(test.deviceType);
        // A 10 ms period brings three readings well within the time readLines allows.
        config.livePeriodMs = 10;
        Session session(config);
        session.peer->send("S 1 M 2 0 7\r");
        ASSERT_TRUE(session.peer->readLines(3));
        const std::vector<std::string> lines = splitLines(session.peer->buffer);
        // More than three lines may have come in the same read; only the first three are compared.
        for (uint32_t i = 0; i < 3; ++i) {
            std::string expected = "v";
            for (const int32_t field : liveFields(config, i)) {
                expected += " " + std::to_string(field);
            }
            EXPECT_EQ(lines[i], expected);
            EXPECT_EQ(liveFields(config, i).size(), test.fields);
        }
        EXPECT_TRUE(session.simulator.state().live);
        session.peer->send("Q\r");
        // Readings already on their way may still arrive after the quit, so they are drained
        // first. The next 150 ms, enough for some 15 readings at this period, must then stay
        // silent.
        session.peer->readQuiet(50ms);
        EXPECT_EQ(session.peer->readQuiet(150ms), "");
        const SimulatorState state = session.simulator.state();
        EXPECT_FALSE(state.live);
        // The plan is kept with its start mode, while the status below still describes the old
        // recording.
        EXPECT_EQ(state.plan.start, 2);
        // Live readings are not stored: the held records stay as they were.
        EXPECT_EQ(state.status.points, 1200);
        EXPECT_EQ(state.status.start, 254491200u);
    }
}

TEST(SimulatorSettings, ClockIdentifierAlarmsAndPlanAreKeptAndLogged) {
    TempDir dir;
    Config config;
    // The directory is declared before the session and so outlives it; the log file is not removed
    // while the simulator runs.
    config.logFile = dir.file("sim.log");
    Session session(config);
    session.peer->send("C 254493015\rJ LAB12 1\rA 3 300 -50 0 0\rS 600 I 1 8 3\r");
    // None of these four commands is answered, so there is no line to wait for. They are handled
    // in order, so once the plan has been counted the other three are done.
    ASSERT_TRUE(
        session.simulator.waitFor([](const SimulatorState& s) { return s.planSetCount == 1; }, 2000ms));

    const SimulatorState state = session.simulator.state();
    // clockValue keeps the value as it was set, while deviceClock runs on from it; hence the exact
    // check here and the 5 s allowance below.
    EXPECT_EQ(state.clockValue, 254493015);
    EXPECT_EQ(state.clockSetCount, 1u);
    EXPECT_EQ(state.loggerId, "LAB12");
    EXPECT_EQ(state.sleepMode, 1);
    EXPECT_EQ(state.alarms.mask, 3);
    EXPECT_EQ(state.alarms.ch1High, 300);
    EXPECT_EQ(state.alarms.ch1Low, -50);
    EXPECT_EQ(state.alarms.ch2High, 0);
    EXPECT_EQ(state.alarms.ch2Low, 0);
    EXPECT_EQ(state.plan.interval, 600);
    EXPECT_EQ(state.plan.unit, 'I');
    EXPECT_EQ(state.plan.start, 1);
    // The command gives points in thousands: 8 is kept as sent and shows as 8000 in the status.
    EXPECT_EQ(state.plan.pointsThousands, 8);
    EXPECT_EQ(state.plan.mask, 3);
    EXPECT_GE(session.simulator.deviceClock(), 254493015);
    EXPECT_LE(session.simulator.deviceClock(), 254493015 + 5);

    // The identifier and the new plan show in the answers; a start mode starts from the clock.
    EXPECT_EQ(session.ask("I\r"), "i LAB12 40236 V2.1\r");
    const std::string status = session.ask("M\r");
    // The first 13 characters are fixed. The high half of the start follows at 13, the low half at
    // 18 and the mask part at 22.
    ASSERT_EQ(status.substr(0, 13), "m 8000 600 I ");
    // Joins the two hex halves: "0F2B 4157" would give 254493015, the clock as set.
    const uint32_t start = static_cast<uint32_t>(std::stoul(status.substr(13, 4), nullptr, 16) << 16 |
                                                 std::stoul(status.substr(18, 4), nullptr, 16));
    EXPECT_GE(start, 254493015u);
    EXPECT_LE(start, 254493015u + 5);
    EXPECT_EQ(status.substr(22), " 3\r");

    // A start time above 20 is the first record's time.
    session.peer->send("S 60 M 254500000 1 1\r");
    // The plan itself brings no answer, so the one line read is the status. Hex 0F2B5CA0 is
    // 254500000.
    EXPECT_EQ(session.ask("M\r"), "m 1000 60 M 0F2B 5CA0 1\r");

    // The answer above shows that the last plan has been handled before the log is read.
    std::ifstream file(config.logFile);
    std::stringstream text;
    text << file.rdbuf();
    for (const char* line :
         {"RX C 254493015\n", "CLOCK 254493015\n", "RX J LAB12 1\n", "ID LAB12 sleep=1\n",
          "ALARM mask=3 h1=300 l1=-50 h2=0 l2=0\n", "PLAN interval=600 unit=I start=1 points=8000 mask=3\n",
          "PLAN interval=60 unit=M start=254500000 points=1000 mask=1\n"}) {
        // Only the presence of each entry is checked, not the order. The newline pins the end of
        // the entry, but other text may stand before it.
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    }
}

TEST(SimulatorSettings, UnknownAndMalformedLinesChangeNothing) {
    // Each line fails in its own way: unknown or lower-case command, too few or too many fields,
    // text or an overflowing number where a number belongs, a start mode of 0 or 4, a two-letter
    // unit, negative points, an empty line and an over-long one.
    const std::string bad[] = {
        "X\r",
        "i\r",
        "I I\r",
        "C\r",
        "C abc\r",
        "C 12 34\r",
        "C 99999999999\r",
        "J ONLY\r",
        "J ID x\r",
        "A 1 2 3 4\r",
        "A 1 2 3 4 five\r",
        "S 600 M 4 8 3\r",
        "S 600 MM 1 8 3\r",
        "S 600 M 1 -1 3\r",
        "S 600 M 0 8 3\r",
        "D now\r",
        "\r",
        std::string(2000, 'A') + "\r",
    };
    Session session(Config{});
    std::string sent;
    for (const std::string& line : bad) {
        session.peer->send(line);
        sent += line;
    }
    // Lines are handled in order, so this answer arrives only after all the bad ones are through,
    // and the first line received must be it.
    EXPECT_EQ(session.ask("I\r"), "i ROOM12 40236 V2.1\r");
    sent += "I\r";
    ASSERT_TRUE(session.simulator.waitFor(
        [&](const SimulatorState& s) { return s.bytesReceived == sent.size(); }, 2000ms));

    const SimulatorState state = session.simulator.state();
    EXPECT_EQ(state.ignoredLines, std::size(bad));
    // Refused lines still count as command lines; the one more is the "I".
    EXPECT_EQ(state.commandLines, std::size(bad) + 1);
    EXPECT_EQ(state.clockSetCount + state.idSetCount + state.alarmSetCount + state.planSetCount, 0u);
    EXPECT_EQ(state.downloadCount, 0u);
    // The raw record keeps every byte, even those of the over-long line that was thrown away.
    EXPECT_EQ(session.simulator.received(), sent);
}

TEST(SimulatorLine, SurvivesTheProgramClosingAndReopeningThePort) {
    Session session(Config{});
    EXPECT_EQ(session.ask("I\r"), "i ROOM12 40236 V2.1\r");
    // Closing before reopening leaves a moment with no host on the line. Assigning the new peer
    // directly would open it before the old one closed.
    session.peer.reset();
    session.peer = std::make_unique<PtyPeer>(session.simulator.slavePath());
    EXPECT_EQ(session.ask("M\r"), "m 1200 60 M 0F2B 3A40 3\r");
    const SimulatorState state = session.simulator.state();
    EXPECT_TRUE(state.connected);
    // The host closing its port is not counted as a hang-up, and the same simulator goes on
    // answering without a restart.
    EXPECT_EQ(state.hangups, 0u);
}
