// The one atomic writer: its policy for links, protected files, odd targets and modes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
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
    std::set<std::string> names(const fs::path& folder) const {
        std::set<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            found.insert(entry.path().filename().string());
        }
        return found;
    }
    // Dates a file (not what a link points at) back by `seconds`.
    static void age(const fs::path& p, int seconds) {
        const struct timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    fs::path dir;
};

TEST_F(AtomicFileTest, NewFileGetsTheUmaskedDefaultAndOldFilesKeepTheirMode) {
    // 0666 without the bits in 027 is 0640. The umask belongs to the whole process, so it is put
    // back straight after the write.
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
    // Renaming a new file over the link itself would have turned it into a regular file.
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(read(path("target")), "new");
}

TEST_F(AtomicFileTest, RefusalsLeaveEverythingAsItWas) {
    atomicfile::writeText(path("locked"), "keep");
    ::chmod(path("locked").c_str(), 0444);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    // Root may write to a 0444 file, so this refusal is expected for other users only.
    if (::geteuid() != 0) {
        EXPECT_EQ(atomicfile::writeText(path("locked"), "x").refusal, atomicfile::Refusal::WriteProtected);
    }
    EXPECT_EQ(atomicfile::writeText(path("fifo"), "x").refusal, atomicfile::Refusal::NotRegular);
    EXPECT_EQ(atomicfile::writeText(path("folder"), "x").refusal, atomicfile::Refusal::NotRegular);
    // After the trailing slash no file name is left, so the answer differs from the same folder
    // without it.
    EXPECT_EQ(atomicfile::writeText(path("folder/"), "x").refusal, atomicfile::Refusal::NoName);
    EXPECT_EQ(atomicfile::writeText(path("none/file"), "x").refusal, atomicfile::Refusal::System);
    // A failing writer replaces nothing and leaves no temporary file.
    EXPECT_FALSE(atomicfile::write(path("locked"), [](int) { return false; }));
    ::chmod(path("locked").c_str(), 0644);
    // With the file writable again, the writer's own false is what stops the replacement.
    EXPECT_FALSE(atomicfile::write(path("locked"), [](int) { return false; }));
    EXPECT_EQ(read(path("locked")), "keep");
    EXPECT_EQ(entries(), 3);
}

// A write killed half-way (SIGKILL, a power cut) leaves its hidden temporary; the next write into
// that folder removes it once it is clearly abandoned, and nothing that only looks like it.
TEST_F(AtomicFileTest, AKilledWritesTemporaryIsRemovedByALaterWriteAndNothingElse) {
    atomicfile::writeText(path("t.pdf"), "old report");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        atomicfile::write(path("t.pdf"), [](int fd) {
            [[maybe_unused]] ssize_t n = ::write(fd, "half", 4);
            ::raise(SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::set<std::string> left = names(dir);
    left.erase("t.pdf");
    ASSERT_EQ(left.size(), 1u);
    const std::string leftover = *left.begin();
    EXPECT_EQ(leftover.rfind(".t.pdf.", 0), 0u) << leftover;
    EXPECT_EQ(read(path("t.pdf")), "old report");

    // Beside it: what must stay. Everything but the fresh temporary is old.
    fs::create_directory(dir / "sub");
    const char* const kept[] = {
        ".bashrc.backup",         // a user's own file of the same shape without our marker
        ".t.pdf.meltrix-Ab12C",   // not our length of random letters
        ".t.pdf.meltrix-Ab_2Cd",  // not our letters
        "t.pdf.meltrix-Ab12Cd",   // not hidden
        ".meltrix-Ab12Cd",        // no name before the marker
    };
    for (const char* name : kept) std::ofstream(dir / name) << "mine";
    std::ofstream(dir / ".u.csv.meltrix-Fresh1") << "a write in progress";
    fs::create_directory(dir / ".d.meltrix-Ab12Cd");
    fs::create_symlink(path("t.pdf"), dir / ".l.meltrix-Ab12Cd");
    std::ofstream(dir / "sub" / ".s.csv.meltrix-Ab12Cd") << "another folder";
    for (const std::string& name : names(dir)) {
        if (name != ".u.csv.meltrix-Fresh1") age(dir / name, 2 * 60 * 60);
    }
    age(dir / "sub" / ".s.csv.meltrix-Ab12Cd", 2 * 60 * 60);
    const std::set<std::string> before = names(dir);

    EXPECT_TRUE(atomicfile::writeText(path("x.csv"), "new"));
    std::set<std::string> expected = before;
    expected.erase(leftover);
    expected.insert("x.csv");
    EXPECT_EQ(names(dir), expected);
    EXPECT_EQ(names(dir / "sub").size(), 1u);
    EXPECT_EQ(read(path("t.pdf")), "old report");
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
