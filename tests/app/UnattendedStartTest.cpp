// The real program ends when it is told to even while start-up stops at a pop-up that nobody will
// answer: an unattended run (--quit-after) on time, and SIGTERM at once.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Starts the built program as a child process with its own settings folder and checks that it
// exits by itself with code 0. The child gets a copy of this process's environment with three
// variables replaced, then is polled until it ends or 20 seconds pass.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program, started with its settings in `folder`/config, every port naming a device that does
// not exist, so that the port search ends in a warning pop-up before the window shows.
class UnattendedStart : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("meltrix-unattended-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
    }
    void TearDown() override {
        if (pid > 0 && !ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        fs::remove_all(folder);
    }
    void writeSettings(const std::string& general) const {
        std::ofstream ini(folder / "config" / "local.ini");
        ini << general << "[Ports]\n";
        for (int port = 1; port <= 16; ++port)
            ini << "COM" << port << "=" << (folder / "none").string() << port << "\n";
    }
    void start(std::vector<std::string> options) {
        std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                                "MELTRIX_CONFIG_DIR=" + (folder / "config").string(),
                                                "XDG_DATA_HOME=" + (folder / "data").string()};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("MELTRIX_CONFIG_DIR=", 0) != 0 &&
                text.rfind("XDG_DATA_HOME=", 0) != 0) {
                environment.push_back(text);
            }
        }
        std::vector<char*> envp;
        for (std::string& text : environment) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = MELTRIX_BINARY_DIR "/meltrix";
        options.insert(options.begin(), program);
        std::vector<char*> argv;
        for (std::string& text : options) argv.push_back(text.data());
        argv.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    }
    // True once the program has ended; gives up after `seconds`, long enough for any load.
    bool endsWithin(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ended;
    }

    fs::path folder;
    pid_t pid = 0;
    int status = 0;
    bool ended = false;
};

TEST_F(UnattendedStart, QuitAfterEndsAStartThatWaitsAtAPopup) {
    writeSettings("");
    ASSERT_NO_FATAL_FAILURE(start({"--quit-after", "1"}));
    ASSERT_TRUE(endsWithin(20)) << "still running 20 s after --quit-after 1";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A damaged language file stops start-up at its error pop-up. SIGTERM then ends the program
// cleanly; it must not just close that pop-up and carry on to the next one and the main loop.
TEST_F(UnattendedStart, SigtermDuringAStartUpErrorPopupEndsTheProgram) {
    const fs::path language = folder / "config" / "broken.lng";
    std::ofstream(language) << "not a language file\n";
    writeSettings("[General]\nLanguage File=broken.lng\n");
    // The program reads the language file just before it complains about it.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, language.c_str(), IN_CLOSE_NOWRITE), 0);
    ASSERT_NO_FATAL_FAILURE(start({}));
    pollfd readable{watch, POLLIN, 0};
    const int seen = ::poll(&readable, 1, 20000);
    ::close(watch);
    ASSERT_EQ(seen, 1) << "the program never read its language file";
    ::kill(pid, SIGTERM);
    ASSERT_TRUE(endsWithin(10)) << "SIGTERM during the start-up pop-up left the program running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
