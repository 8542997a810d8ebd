// The one atomic writer: its policy for links, protected files, odd targets and modes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("meltrix-atomic-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    static std::string read(const std::string& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static mode_t modeOf(const std::string& p) {
        struct stat info {};
        ::stat(p.c_str(), &info);
        return info.st_mode & 0777;
    }
    int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

TEST_F(AtomicFileTest, NewFileGetsTheUmaskedDefaultAndOldFilesKeepTheirMode) {
    const mode_t old = ::umask(027);
    EXPECT_TRUE(atomicfile::writeText(path("new"), "one"));
    ::umask(old);
    EXPECT_EQ(modeOf(path("new")), 0640u);
    ::chmod(path("new").c_str(), 0604);
    EXPECT_TRUE(atomicfile::writeText(path("new"), "two"));
    EXPECT_EQ(read(path("new")), "two");
    EXPECT_EQ(modeOf(path("new")), 0604u);
    EXPECT_EQ(entries(), 1);
}

TEST_F(AtomicFileTest, ALinkIsWrittenThrough) {
    atomicfile::writeText(path("target"), "old");
    fs::create_symlink(path("target"), path("link"));
    EXPECT_TRUE(atomicfile::writeText(path("link"), "new"));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(read(path("target")), "new");
}

TEST_F(AtomicFileTest, RefusalsLeaveEverythingAsItWas) {
    atomicfile::writeText(path("locked"), "keep");
    ::chmod(path("locked").c_str(), 0444);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    if (::geteuid() != 0) {
        EXPECT_EQ(atomicfile::writeText(path("locked"), "x").refusal, atomicfile::Refusal::WriteProtected);
    }
    EXPECT_EQ(atomicfile::writeText(path("fifo"), "x").refusal, atomicfile::Refusal::NotRegular);
    EXPECT_EQ(atomicfile::writeText(path("folder"), "x").refusal, atomicfile::Refusal::NotRegular);
    EXPECT_EQ(atomicfile::writeText(path("folder/"), "x").refusal, atomicfile::Refusal::NoName);
    EXPECT_EQ(atomicfile::writeText(path("none/file"), "x").refusal, atomicfile::Refusal::System);
    // A failing writer replaces nothing and leaves no temporary file.
    EXPECT_FALSE(atomicfile::write(path("locked"), [](int) { return false; }));
    ::chmod(path("locked").c_str(), 0644);
    EXPECT_FALSE(atomicfile::write(path("locked"), [](int) { return false; }));
    EXPECT_EQ(read(path("locked")), "keep");
    EXPECT_EQ(entries(), 3);
}

}  // namespace

namespace {

// Programs that add to one shared list at the same moment each keep their entry: without the lock
// the second to read would write the list back without the first one's line.
TEST_F(AtomicFileTest, UpdatesFromSeveralProgramsAtOnceAllStay) {
    const std::string list = path("list.txt");
    constexpr int programs = 4;
    constexpr int entriesEach = 40;
    std::vector<pid_t> children;
    for (int p = 0; p < programs; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            for (int i = 0; i < entriesEach; ++i) {
                const std::string line = std::to_string(p) + "-" + std::to_string(i) + "\n";
                ok = ok && atomicfile::update(list, [&](std::string& text) { text += line; });
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = read(list);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), programs * entriesEach);
    for (int p = 0; p < programs; ++p) {
        EXPECT_NE(text.find(std::to_string(p) + "-" + std::to_string(entriesEach - 1) + "\n"),
                  std::string::npos);
    }
}

}  // namespace
