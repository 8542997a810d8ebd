// meltrix-sim's options, and the program itself run as the README runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "PtyPeer.h"

using namespace meltrix::sim;
using namespace simtest;
using namespace std::chrono_literals;

// Checks how the simulator's arguments become a Config, then runs the built program as a child
// process and talks to it through its pseudo-terminal. The parsing tests call parseArguments
// directly; it fills the caller's Config and error text and returns ok, error or help. The program
// test depends on its order: the printed path is read before a peer connects, and the link and log
// are examined only after the child has been waited for. environ hands this process's environment
// on to that child.
extern char** environ;

TEST(SimulatorOptions, EveryOptionReachesTheConfig) {
    Config config;
    std::string error;
    // Both spellings occur, --id=LAB7 and an option followed by its value. -5 must be taken as the
    // value of --interval despite its dash, while --lf and --apostrophe take no value, so the
    // argument after them is an option again.
    const std::vector<std::string> args = {"--type",
                                           "7",
                                           "--id=LAB7",
                                           "--model",
                                           "40418B",
                                           "--version",
                                           "V3",
                                           "--points",
                                           "500",
                                           "--interval",
                                           "-5",
                                           "--unit",
                                           "F",
                                           "--start",
                                           "4294967295",
                                           "--mask",
                                           "48",
                                           "--link",
                                           "/tmp/x",
                                           "--log",
                                           "/tmp/y",
                                           "--baud",
                                           "38400",
                                           "--live-period-ms",
                                           "25",
                                           "--seed",
                                           "9",
                                           "--split",
                                           "3",
                                           "--split-pause-ms",
                                           "1200",
                                           "--burst",
                                           "8",
                                           "--lf",
                                           "--apostrophe",
                                           "--overlong-lines",
                                           "4",
                                           "--overlong-length",
                                           "2000",
                                           "--overlong-tokens",
                                           "30",
                                           "--garbage",
                                           "6",
                                           "--silence-after",
                                           "7",
                                           "--hangup-after",
                                           "0",
                                           "--come-back-ms",
                                           "250"};
    // Stops here on failure, since the fields of a half-filled config would only add misleading
    // errors.
    ASSERT_EQ(parseArguments(args, config, error), ParseResult::ok) << error;
    EXPECT_EQ(config.deviceType, 7);
    EXPECT_EQ(config.loggerId, "LAB7");
    EXPECT_EQ(config.modelCode, "40418B");
    EXPECT_EQ(config.version, "V3");
    EXPECT_EQ(config.points, 500);
    EXPECT_EQ(config.interval, -5);
    EXPECT_EQ(config.unit, 'F');
    // 4294967295 is the largest unsigned 32-bit number and would not fit a signed one of that
    // size.
    EXPECT_EQ(config.start, 4294967295u);
    EXPECT_EQ(config.mask, 48);
    EXPECT_EQ(config.link, "/tmp/x");
    EXPECT_EQ(config.logFile, "/tmp/y");
    EXPECT_EQ(config.baud, 38400);
    EXPECT_EQ(config.livePeriodMs, 25);
    EXPECT_EQ(config.seed, 9u);
    const Faults& f = config.faults;
    EXPECT_EQ(f.splitPieces, 3);
    EXPECT_EQ(f.splitPauseMs, 1200);
    EXPECT_EQ(f.burstLines, 8);
    EXPECT_TRUE(f.lineFeedAfterCr);
    EXPECT_TRUE(f.apostropheRecords);
    EXPECT_EQ(f.overlongLineEvery, 4);
    EXPECT_EQ(f.overlongLineLength, 2000);
    EXPECT_EQ(f.overlongTokenLength, 30);
    EXPECT_EQ(f.garbageEvery, 6);
    EXPECT_EQ(f.silenceAfter, 7);
    EXPECT_EQ(f.hangupAfter, 0);
    EXPECT_EQ(f.comeBackAfterMs, 250);
}

TEST(SimulatorOptions, BadArgumentsAreRefused) {
    // Each case breaks one rule: a number outside the range, text after a number, a missing value,
    // more than one character for the unit, a negative where none is allowed, an unknown option, a
    // value given to a switch, or a carriage return in the identifier, the character that ends a
    // line on the link.
    const std::vector<std::vector<std::string>> cases = {
        {"--type", "0"},  {"--type", "11"},   {"--type", "7x"},    {"--type"},
        {"--unit", "MC"}, {"--points", "-1"}, {"--baud", "-9600"}, {"--start", "-1"},
        {"--frobnicate"}, {"--lf=1"},         {"--id", "A\rB"},    {"--overlong-tokens", "99999999"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        // Declared inside the loop so that a non-empty error can only come from the present case.
        Config config;
        std::string error;
        EXPECT_EQ(parseArguments(args, config, error), ParseResult::error);
        EXPECT_FALSE(error.empty());
    }
    Config config;
    std::string error;
    // Help has a result of its own, so a caller can tell it from a mistake.
    EXPECT_EQ(parseArguments({"--help"}, config, error), ParseResult::help);
}

TEST(SimulatorProgram, PrintsThePathAnswersAndStopsOnSigterm) {
    TempDir dir;
    const std::string link = dir.file("logger");
    const std::string log = dir.file("sim.log");
    const std::string program = MELTRIX_BINARY_DIR "/meltrix-sim";
    std::vector<std::string> args = {program, "--type", "7", "--id", "CLI7", "--link", link, "--log", log};
    // The pointers lead into the strings of args, which must therefore stay unchanged until the
    // child has been started.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which lets the test read what
    // it prints.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    // posix_spawn returns the error number itself, so 0 means success.
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ), 0) << program;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string printed;
    char c = 0;
    // The parent has closed its own write end by now, so if the child ends without printing, read
    // returns 0 and the loop stops instead of waiting for ever.
    while (::read(out[0], &c, 1) == 1 && c != '\n') {
        printed += c;
    }
    ::close(out[0]);
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(printed.rfind("/dev/pts/", 0), 0u) << printed;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), printed);

    {
        PtyPeer peer(link);
        peer.send("I\r");
        peer.readLines(1);
        // Only CLI7 comes from the command line; 40418 and V2.1 are what the simulator answers
        // when no model or version is given.
        EXPECT_EQ(peer.buffer, "i CLI7 40418 V2.1\r");
    }

    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A process that did not handle SIGTERM would be ended by the signal and fail here, so this
    // asks for an orderly exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // symlink_status looks at the link itself. Following it would report a leftover link as absent
    // once its terminal is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::ifstream file(log);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("RX I\n"), std::string::npos);
    EXPECT_NE(text.str().find("STOP\n"), std::string::npos);
}
