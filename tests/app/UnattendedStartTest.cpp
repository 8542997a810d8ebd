// An unattended run (--quit-after) ends on time even when start-up stops at a pop-up that nobody
// will answer: with no serial port to open, the search ends in a warning before the window shows.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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

TEST(UnattendedStart, QuitAfterEndsAStartThatWaitsAtAPopup) {
    const fs::path folder = fs::temp_directory_path() / ("meltrix-unattended-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "config");
    {
        // Every port number names a device that does not exist.
        std::ofstream ini(folder / "config" / "local.ini");
        // The enclosing block closes the stream, so the file is complete before the program
        // starts.
        ini << "[Ports]\n";
        for (int port = 1; port <= 16; ++port)
            ini << "COM" << port << "=" << (folder / "none").string() << port << "\n";
    }
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                            "MELTRIX_CONFIG_DIR=" + (folder / "config").string(),
                                            "XDG_DATA_HOME=" + (folder / "data").string()};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Inherited values of the three names set above are left out, so each name occurs once and
        // the test's value is the one found.
        if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("MELTRIX_CONFIG_DIR=", 0) != 0 &&
            text.rfind("XDG_DATA_HOME=", 0) != 0) {
            environment.push_back(text);
        }
    }
    std::vector<char*> envp;
    // These pointers lead into the strings of environment, which must not change or grow from here
    // until the spawn. The list ends with a null pointer, as posix_spawn expects.
    for (std::string& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program = MELTRIX_BINARY_DIR "/meltrix";
    std::string option = "--quit-after";
    std::string seconds = "1";
    char* argv[] = {program.data(), option.data(), seconds.data(), nullptr};

    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has ended.
    while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The second waitpid blocks until the killed child is collected, so it is gone before its
    // folder is removed.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    fs::remove_all(folder);
    ASSERT_TRUE(ended) << "still running 20 s after --quit-after 1";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
