// The program as a desktop application: help and version without a display, one version number
// everywhere, the window icon and the installed desktop files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Vrel.h"
#include "platform/FirstPaint.h"
#include "platform/PngResource.h"
#include "platform/Ui.h"
#include "state/Version.h"

// Checks the program from outside and from inside. For the command line, runProgram starts the
// built binary with a stripped environment and hands back its exit code and both outputs, while
// the parser is also called directly. The version, icon and first-paint tests work in this process
// and rely on a QApplication that already exists. The pop-up log and the wait for a first paint
// are process-wide, so the tests using them clear or end them before they finish.
extern char** environ;

namespace {

struct ProgramRun {
    // Stays -1 when the program could not be started; an exit gives 0 to 255 and a signal 128 plus
    // its number.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so it shows up as a failed search in the
// caller.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the built program as from a plain terminal: no display and no toolkit platform set.
ProgramRun runProgram(const std::vector<std::string>& args) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Finding the text at position 0 means the entry starts with it. The equals sign keeps
        // variables whose names merely begin the same way.
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    const std::string program = std::string(MELTRIX_BINARY_DIR) + "/meltrix";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The pointers are taken only once the list is complete, because a growing vector moves its
    // strings.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The process id keeps test processes running side by side out of each other's files.
    const std::string base = ::testing::TempDir() + "meltrix-run-" + std::to_string(::getpid());
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    // Output goes to files instead of pipes: this process reads nothing until the program has
    // ended, and a full pipe would block both.
    posix_spawn_file_actions_addopen(&files, 1, (base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (base + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramRun run;
    pid_t pid = 0;
    // posix_spawn returns an error number, not -1, and takes the path as it is without searching
    // PATH.
    if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal is reported the way shells do it: signal 11 becomes 139.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&files);
    run.out = readWhole(base + ".out");
    run.err = readWhole(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return run;
}

}  // namespace

TEST(CommandLineTest, HelpAndVersionNeedNoDisplay) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string outStart;  // what standard output starts with
        bool errEmpty;
    };
    const Case cases[] = {
        {{"--version"}, 0, std::string("meltrix ") + MELTRIX_VERSION + "\n", true},
        {{"--help"}, 0, "usage: meltrix [--port PATH]", true},
        {{"-h"}, 0, "usage: meltrix [--port PATH]", true},
        {{"--port", "/dev/null", "--version"}, 0, std::string("meltrix ") + MELTRIX_VERSION, true},
        {{"--no-such-option"}, 2, "", false},
        {{"--quit-after"}, 2, "", false},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.args);
        const std::string name = c.args.front();
        EXPECT_EQ(run.exitCode, c.exitCode) << name << "\n" << run.err;
        // Only the beginning is compared, so the help text may grow after its first line; an empty
        // outStart asks nothing of the output.
        EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << name;
        EXPECT_EQ(run.err.empty(), c.errEmpty) << name << "\n" << run.err;
    }
    EXPECT_NE(runProgram({"--help"}).out.find("--version"), std::string::npos);
    EXPECT_NE(runProgram({"--bad"}).err.find("usage: meltrix"), std::string::npos);
}

TEST(CommandLineTest, ParsesOptionsWithoutTheToolkit) {
    struct Case {
        std::vector<std::string> args;
        bool run;
        int exitCode;
        std::string port;
        double quitAfter;
        // Has a default so that cases without a data file can leave it out.
        std::string file = {};
    };
    // The toolkit's own option must pass with its value: were "offscreen" taken for a data file,
    // the file check would fail. A second file name is refused.
    const Case cases[] = {
        {{"--port", "/dev/ttyUSB0", "--quit-after", "2.5"}, true, 0, "/dev/ttyUSB0", 2.5},
        {{"-platform", "offscreen", "--ignore-dsr"}, true, 0, "", 0},
        {{"--quit-after", "-1"}, false, 2, "", 0},
        {{"--port"}, false, 2, "", 0},
        {{"--port", "/dev/ttyUSB0", "/home/lab/fridge.csv"},
         true,
         0,
         "/dev/ttyUSB0",
         0,
         "/home/lab/fridge.csv"},
        {{"a.csv", "b.csv"}, false, 2, "", 0},
    };
    for (const Case& c : cases) {
        // Parsing starts after the program name, so each case needs one in front.
        std::vector<std::string> args{"meltrix"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        CommandLine options;
        EXPECT_EQ(parseCommandLine(static_cast<int>(argv.size()), argv.data(), &options), c.run) << args[1];
        EXPECT_EQ(options.exitCode, c.exitCode) << args[1];
        // For a refused command line only the exit code matters, not what was filled in before the
        // error.
        if (c.run) {
            EXPECT_EQ(options.port, c.port);
            EXPECT_EQ(options.quitAfterSeconds, c.quitAfter);
            EXPECT_EQ(options.file, c.file);
        }
    }
}

TEST(VersionTest, OneVersionNumberEverywhere) {
    const std::string version = MELTRIX_VERSION;
    EXPECT_EQ(versionText(), " Meltrix V" + version);

    // Answers the About box at once, so the callback returns without a user.
    ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
    ui::ClearPopupLog();
    MMenuAboutCallBack(0, 0, nullptr, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    // The line break belongs to the match: without it 1.2 would also pass for 1.20.
    EXPECT_EQ(ui::PopupLog()[0].message.rfind(" Meltrix V" + version + "\n", 0), 0u);
    ui::SetPopupResponder({});
    ui::ClearPopupLog();

    EXPECT_EQ(QApplication::applicationVersion().toStdString(), version);
    const std::string desktop = std::string(MELTRIX_BINARY_DIR) + "/desktop/";
    const std::string metainfo = readWhole(desktop + MELTRIX_APPSTREAM_ID + ".metainfo.xml");
    // The closing quote does the same here, and a missing file fails as well, since it reads as
    // empty.
    EXPECT_NE(metainfo.find("<release version=\"" + version + "\""), std::string::npos);
    EXPECT_NE(readWhole(desktop + "man/meltrix.1").find("\"Meltrix " + version + "\""), std::string::npos);
}

TEST(IconTest, WindowsCarryTheApplicationIcon) {
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        // The size list is checked too, because a pixmap alone proves little: QIcon scales a
        // larger image down to the size asked for.
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        EXPECT_FALSE(icon.pixmap(size, size).isNull()) << size;
    }
}

TEST(IconTest, BuiltInIconsDecodeAsQtDecodesThem) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral(":/meltrix/icons/meltrix-%1.png").arg(size);
        const QImage ours = ui::ReadPngResource(path);
        // An image that failed to decode has size 0 by 0 and stops the test here.
        ASSERT_EQ(ours.size(), QSize(size, size)) << size;
        // QImage counts images of different formats as unequal, so Qt's copy is converted to
        // ARGB32 first.
        EXPECT_EQ(ours, QImage(path).convertToFormat(QImage::Format_ARGB32)) << size;
    }
    // A name that is absent or not a PNG gives a null image.
    EXPECT_TRUE(ui::ReadPngResource(QStringLiteral(":/meltrix/icons/none.png")).isNull());
    EXPECT_TRUE(ui::ReadPngResource(QStringLiteral(":/meltrix/icons/meltrix.svg")).isNull());
}

TEST(FirstPaintTest, HeldBackWorkRunsOnceAWindowIsPainted) {
    int runs = 0;
    ui::WhenFirstPainted([&runs] { ++runs; });
    EXPECT_EQ(runs, 1) << "with no window awaited, at once";

    ui::AwaitFirstPaint();
    ASSERT_TRUE(ui::FirstPaintAwaited());
    ui::WhenFirstPainted([&runs] { ++runs; });
    // Handling events is not enough to release the work: no window has been painted yet, so the
    // count stays at 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    // Meanwhile a new window is given the icon's small sizes only.
    EXPECT_FALSE(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(48, 48)));

    QWidget window;
    window.resize(200, 100);
    window.show();
    QElapsedTimer waited;
    // The wait ends after five seconds, so a paint that never comes fails the checks below instead
    // of hanging the run.
    waited.start();
    while (runs < 2 && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Exactly 2: the held work ran, and ran only once.
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(ui::FirstPaintAwaited());
    EXPECT_TRUE(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
    ui::WhenFirstPainted([&runs] { ++runs; });
    EXPECT_EQ(runs, 3) << "once painted, at once again";
}
