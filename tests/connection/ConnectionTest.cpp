// The logger connection as a user meets it on a Linux desktop: which ports exist, a search that
// ends on the logger and not on any port that opens, the real reason a port is refused, and a
// logger that comes back after being unplugged. Ports are pseudo-terminals and the system's port
// list is replaced, so nothing here depends on the machine's devices.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pty.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Vrel.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "local/Local.h"
#include "platform/Serial.h"
#include "platform/Ui.h"
#include "settings/PortDialog.h"
#include "sim/Simulator.h"

// Drives the link code through the global app and linkState and checks what the panel, the pop-up
// log and the serial layer show afterwards. Each test maps port numbers to pseudo-terminals, a
// simulator or missing paths, starts a search or start-up, and then supplies the poll ticks
// itself, because SetUp turns the panel's poll timer off. Between ticks waitUntil() runs the event
// loop, which is where replies and hang-ups are handled. All this state outlives a single test, so
// SetUp resets it, and TearDown closes the ports and takes back the replaced port source and
// pop-up responder.
extern char** environ;

namespace sim = meltrix::sim;
namespace fs = std::filesystem;

namespace {

// Stands in for one firing of the poll timer, so a test decides how many polls the link code gets.
void tick() {
    timeTickCallBack(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::EVENT_TIMER_TICK, nullptr, 0, 0);
}

// Runs the event loop until done returns true or ms milliseconds have passed, and tells which it
// was. A plain sleep would not do, since events would stay unhandled meanwhile.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    return ui::ProcessEventsFor(ms, done);
}

std::string controlText(int control) {
    std::string text;
    ui::GetCtrlVal(app.monitorPanel, control, &text);
    return text;
}

bool dimmed(int control) {
    // Starts at 0, so a read that leaves it untouched counts as not dimmed.
    int value = 0;
    ui::GetCtrlAttribute(app.monitorPanel, control, ui::Attr::Dimmed, &value);
    return value != 0;
}

// The count includes the descriptor that the directory walk itself holds on /proc/self/fd. That
// extra one is the same in each call, so compare two counts and don't read one as an exact number.
int openDescriptors() {
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// A device that opens and counts as showing DSR but never answers: a pseudo-terminal whose other
// end nobody reads.
struct SilentPort {
    // The slave end stays open here for the object's whole life, so the terminal does not hang up
    // when the program closes its own descriptor for the port.
    int master = -1, slave = -1;
    std::string path;
    SilentPort() {
        char name[256] = {};
        // On failure the path stays empty, which a test can check before it uses the port.
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~SilentPort() {
        ::close(slave);
        ::close(master);
    }
    // Returns what the program has written to the port since the last call; reading consumes it.
    // The master is non-blocking, so the loop ends when nothing is left instead of waiting for
    // more.
    std::string received() const {
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }
};

// A child process, for a program that holds a port or one that has ended.
pid_t spawn(const std::vector<std::string>& args) {
    // The pointers borrow the strings in args, which outlive the spawn call, and the list must end
    // in a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The "p" variant looks the program up in PATH, so plain names like "sleep" work. A failed
    // start gives 0, which is no child's process id, so callers check for a value above 0. The
    // caller must also end the child and collect it with waitpid.
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 0;
    return pid;
}

// Plants a lock for a chosen process: its id as text behind leading blanks. The stream closes on
// return, so the file is complete before the program looks at it.
void writeLock(const std::string& devicePath, pid_t pid) {
    std::ofstream lock(serial::lockFilePath(devicePath));
    lock << "      " << pid << "\n";
}

// Root may remove any file; while this lives, the calling thread (and only it) is held to file
// modes like an ordinary user.
class HeldToFileModes {
  public:
    HeldToFileModes() {
        if (::syscall(SYS_capget, &header_, kept_) != 0) return;
        __user_cap_data_struct held[2] = {kept_[0], kept_[1]};
        held[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        held_ = ::syscall(SYS_capset, &header_, held) == 0;
    }
    ~HeldToFileModes() {
        if (held_) ::syscall(SYS_capset, &header_, kept_);
    }
    bool held() const { return held_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct kept_[2] = {};
    bool held_ = false;
};

class Connection : public ::testing::Test {
  protected:
    void SetUp() override {
        resetAppState();
        resetLinkState();
        ASSERT_TRUE(allocateStore());
        resetStore();
        clearUiTexts();
        setUiText("WARN1", "Port problem");
        setUiText("ERROR1", "No logger found on any serial port.");
        setUiText("MSG1", "Logger identified.");
        app.monitorPanel = ui::LoadPanel(0, layout::PANEL_MONITOR);
        ASSERT_GT(app.monitorPanel, 0);
        // A timer firing by itself would add polls and upset tests that count requests or ticks.
        ui::SetCtrlAttribute(app.monitorPanel, layout::MONITOR_POLL_TIMER, ui::Attr::TimerEnabled, 0);
        // The process id keeps test programs that run at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("meltrix-connection-" + std::to_string(::getpid()));
        fs::create_directories(folder / "by-id");
        serial::setByIdDirectory((folder / "by-id").string());
        serial::setSystemPortSource([] { return std::vector<serial::SystemPort>{}; });
        pointPortsNowhere();
        ui::ClearPopupLog();
        // Answers each pop-up with a default answer, so no test waits for a click. The request
        // still reaches the pop-up log.
        ui::SetPopupResponder([](const ui::PopupRequest&) { return ui::PopupAnswer{}; });
        // A panel state left by an earlier run must not influence this one.
        fs::remove(panelStateFile());
    }
    void TearDown() override {
        // The simulator goes first, while the folder that may hold its device link still exists.
        simulator.reset();
        pointPortsNowhere();
        serial::setSystemPortSource({});
        serial::setByIdDirectory("");
        ui::DiscardPanel(app.monitorPanel);
        ui::SetPopupResponder({});
        // With an error code, remove_all reports a failed removal instead of throwing out of
        // TearDown.
        std::error_code error;
        fs::remove_all(folder, error);
    }
    // Closes each port before giving it a new path, so none stays open on a device it no longer
    // names. Port numbers start at 1 and include maxPorts. A test then maps just the ports it
    // wants to be found.
    void pointPortsNowhere() {
        for (int port = 1; port <= serial::maxPorts; ++port) {
            serial::CloseCom(port);
            serial::setPortDevice(port, "/nonexistent/meltrix-connection-port-" + std::to_string(port));
        }
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE.
    void startSimulator(sim::Config config = {}) {
        simulator = std::make_unique<sim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(simulator->start(&error)) << error;
    }
    // Ticks until the logger is identified or `ticks` have passed.
    bool tickUntilIdentified(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            tick();
            // The answer is handled in the event loop after the tick, so each tick gets up to a
            // second for it. With 6 ticks and no answer, the result is false after about six
            // seconds.
            if (waitUntil([] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }, 1000)) return true;
        }
        return false;
    }

    fs::path folder;
    std::unique_ptr<sim::Simulator> simulator;
};

TEST_F(Connection, ListingNamesPresentDevicesMarksAbsentOnesAndOrdersTheSearch) {
    for (const char* name : {"ttyS0", "ttyACM0", "other"}) std::ofstream(folder / name).put('x');
    const std::string acm = (folder / "ttyACM0").string();
    serial::setPortDevice(1, (folder / "ttyS0").string());
    // This file exists but is missing from the system's list below. Port 2 is still expected in
    // the search order, so being unlisted does not by itself rule a port out.
    serial::setPortDevice(2, (folder / "other").string());
    serial::setPortDevice(3, acm);
    serial::setPortDevice(4, "/dev/ttyUSB3");
    // The by-id name is a link to the device, so the listing has to match it to port 3 by its
    // target.
    fs::create_symlink(acm, folder / "by-id" / "usb-Acme_Logger_Cable_A1B2-if00");
    serial::setSystemPortSource([&] {
        return std::vector<serial::SystemPort>{{acm, "Logger Cable", "Acme", "A1B2"},
                                               {(folder / "ttyS0").string(), "", "", ""}};
    });

    const std::vector<serial::PortListing> ports = serial::listPorts();
    // The listing has an entry for each port number, absent or not, so port n is at index n - 1
    // and ports[2] is COM3.
    ASSERT_EQ(ports.size(), 16u);
    EXPECT_TRUE(ports[2].present);
    EXPECT_EQ(ports[2].description, "Logger Cable");
    EXPECT_EQ(ports[2].maker, "Acme");
    EXPECT_EQ(ports[2].serialNumber, "A1B2");
    EXPECT_EQ(ports[2].byId, "usb-Acme_Logger_Cable_A1B2-if00");
    EXPECT_FALSE(ports[3].present) << "a device the system does not report is absent";
    EXPECT_EQ(portListText(ports[3]), "COM4  /dev/ttyUSB3  (absent)");
    EXPECT_EQ(portListText(ports[2]), "COM3  " + acm + "  Logger Cable");
    const std::string detail = portDetailText(ports[2]);
    for (const char* part :
         {"Maker: Acme", "Serial number: A1B2", "By-id name: usb-Acme_Logger_Cable_A1B2-if00"}) {
        EXPECT_NE(detail.find(part), std::string::npos) << detail;
    }
    // Adapters first, the built-in port last, absent ones never.
    EXPECT_EQ(serial::searchOrder(ports), (std::vector<int>{3, 2, 1}));
}

TEST_F(Connection, SearchPassesASilentPortAndEndsOnTheLogger) {
    SilentPort silent;
    ASSERT_FALSE(silent.path.empty());
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    serial::setPortDevice(1, silent.path);
    serial::setPortDevice(2, simulator->slavePath());

    comPortSearch();
    EXPECT_EQ(linkState.comPort, 1) << "the silent port is tried first";
    // The search has returned with port 1 current; moving on happens during these ticks. Port 1
    // uses up two of the six without an answer, and the rest are room for port 2.
    ASSERT_TRUE(tickUntilIdentified(6));
    EXPECT_EQ(linkState.comPort, 2);
    EXPECT_EQ(linkState.loggerId, "ROOM12");
    EXPECT_FALSE(serial::ComIsOpen(1)) << "the silent port is released";
    EXPECT_EQ(silent.received(), "I\rI\r") << "two ticks to answer, no more";
    EXPECT_TRUE(ui::PopupLog().empty());
    EXPECT_FALSE(dimmed(layout::MONITOR_ID_DISPLAY));
}

// Start-up opens the saved port at once; the other ports are only listed (which takes a while on
// a real system) when the saved one does not answer, and then the search goes on through them.
TEST_F(Connection, ASilentSavedPortHandsOverToTheOtherPortsListedOnlyThen) {
    SilentPort silent;
    ASSERT_FALSE(silent.path.empty());
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    serial::setPortDevice(1, silent.path);
    serial::setPortDevice(2, simulator->slavePath());
    // Counting the calls shows when the listing happens: still 0 after comPortInit, at least 1
    // once the saved port has been given up.
    int listings = 0;
    serial::setSystemPortSource([&listings] {
        ++listings;
        return std::vector<serial::SystemPort>{};
    });
    comPortInit(false);
    EXPECT_EQ(linkState.comPort, 1);
    EXPECT_TRUE(linkState.portOpen);
    EXPECT_EQ(listings, 0) << "the ports were listed before the saved one had a chance";
    ASSERT_TRUE(tickUntilIdentified(6));
    EXPECT_EQ(linkState.comPort, 2);
    EXPECT_EQ(linkState.loggerId, "ROOM12");
    EXPECT_GE(listings, 1);
    EXPECT_FALSE(serial::ComIsOpen(1)) << "the silent port is released";
    EXPECT_TRUE(ui::PopupLog().empty());
}

TEST_F(Connection, NoAnswerAnywhereIsTheNoLoggerWarningNotASilentSuccess) {
    SilentPort silent;
    serial::setPortDevice(1, silent.path);
    comPortSearch();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_FALSE(linkState.portOpen);
    EXPECT_EQ(linkState.comPort, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    // The port is named as there but silent: the logger, not the adapter, is what to look at.
    EXPECT_EQ(
        ui::PopupLog()[0].message,
        "No logger found on any serial port.\n\nThese ports are there, but no logger answered on them (is "
        "the logger connected to the cable and switched on?):\nCOM1 " +
            silent.path);
    EXPECT_TRUE(dimmed(layout::MONITOR_STATUS_DISPLAY));
}

// No port at all is another matter than a logger that does not answer: the adapter is missing.
TEST_F(Connection, NoPortAtAllIsToldApartFromALoggerThatDoesNotAnswer) {
    comPortSearch();
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(
        ui::PopupLog()[0].message,
        "No logger found on any serial port.\n\nNo serial port is present on this computer: plug in the "
        "logger's USB-serial adapter or cable.");
}

TEST_F(Connection, BusyPortNamesItsHolderAndAStaleLockDoesNotBlock) {
    SilentPort port;
    const std::string lock = serial::lockFilePath(port.path);
    // The check for "/tmp" is a starts-with test. Without a lock path, or with one under /tmp, the
    // test is skipped and not failed.
    if (lock.empty() || lock.rfind("/tmp", 0) == 0) GTEST_SKIP() << "no system lock directory";
    serial::setPortDevice(1, port.path);

    const pid_t holder = spawn({"sleep", "30"});
    ASSERT_GT(holder, 0);
    // Until the child has become "sleep" it still bears this program's name.
    waitUntil([holder] {
        std::ifstream comm("/proc/" + std::to_string(holder) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name == "sleep";
    });
    // Written after the wait above, so that the name looked up for this process id is already
    // "sleep".
    writeLock(port.path, holder);
    comPortSearch();
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(linkState.portOpen);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    const std::string told = ui::PopupLog()[0].message;
    EXPECT_NE(told.find("in use by another program"), std::string::npos) << told;
    EXPECT_NE(told.find("(sleep, process id " + std::to_string(holder) + ")"), std::string::npos) << told;
    // dialout is the group that commonly grants access to serial devices. Advice about it belongs
    // to a refused permission and would mislead when the port is merely busy.
    EXPECT_EQ(told.find("dialout"), std::string::npos) << told;
    EXPECT_FALSE(ui::PopupLog()[0].details.empty()) << "the system's words go to the details";

    // Its holder has gone: the lock it left stops nobody, and ours replaces it.
    ui::ClearPopupLog();
    // The waitpid above matters here: a killed child that nobody has collected keeps its process
    // id, and its lock could still look live.
    comPortSearch();
    EXPECT_TRUE(linkState.portOpen);
    EXPECT_TRUE(ui::PopupLog().empty());
    serial::CloseCom(1);
    EXPECT_FALSE(fs::exists(lock)) << "closing removes our lock";
}

// A lock whose program has ended, in a lock folder the user may not write (root's, as after a
// crash of a program run with sudo): the user is told of a stale lock file, where it is and who
// may remove it, not of a program that does not exist.
TEST_F(Connection, AStaleLockTheUserCannotRemoveIsNamedAsSuch) {
    SilentPort port;
    const fs::path locks = folder / "locks";
    fs::create_directories(locks);
    serial::setLockDirectory(locks.string());
    serial::setPortDevice(1, port.path);
    const pid_t ended = spawn({"true"});
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    writeLock(port.path, ended);
    const std::string lock = serial::lockFilePath(port.path);
    ::chmod(locks.c_str(), 0555);
    {
        HeldToFileModes asUser;
        ASSERT_TRUE(asUser.held());
        comPortSearch();
    }
    ::chmod(locks.c_str(), 0755);
    EXPECT_FALSE(linkState.portOpen);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    const std::string told = ui::PopupLog()[0].message;
    const std::string owner =
        ::geteuid() == 0 ? "root" : std::string(::getpwuid(::geteuid())->pw_name) + ", root";
    EXPECT_NE(told.find("A stale lock file is in the way"), std::string::npos) << told;
    EXPECT_NE(told.find(lock + " (can be removed by " + owner + ")"), std::string::npos) << told;
    EXPECT_NE(told.find(port.path), std::string::npos) << told;
    EXPECT_EQ(told.find("in use"), std::string::npos) << told;
    EXPECT_EQ(linkState.searchFailure, serial::OpenFailure::StaleLock);

    // Once it may be removed, it stops nobody.
    ui::ClearPopupLog();
    comPortSearch();
    EXPECT_TRUE(linkState.portOpen);
    EXPECT_TRUE(ui::PopupLog().empty());
    serial::CloseCom(1);
    serial::setLockDirectory("");
}

// Whoever else has /dev/null open, it is no port in use: it is no serial port at all.
TEST_F(Connection, APathThatIsNoSerialDeviceIsRefusedAsSuch) {
    const std::string file = (folder / "notes.txt").string();
    std::ofstream(file) << "not a port";
    for (const std::string& device : {std::string("/dev/null"), file}) {
        SCOPED_TRACE(device);
        serial::setPortDevice(1, device);
        ui::ClearPopupLog();
        comPortSearch();
        EXPECT_FALSE(linkState.portOpen);
        ASSERT_EQ(ui::PopupLog().size(), 1u);
        const std::string told = ui::PopupLog()[0].message;
        EXPECT_NE(told.find("This is not a serial port."), std::string::npos) << told;
        EXPECT_NE(told.find("Device: " + device), std::string::npos) << told;
        EXPECT_EQ(told.find("in use"), std::string::npos) << told;
    }
}

TEST_F(Connection, AHolderWithoutLockIsFoundAmongTheOpenFiles) {
    const std::string device = (folder / "ttyHELD").string();
    std::ofstream(device).put('x');
    // Nobody has the file open yet, and a process id of 0 means no holder.
    EXPECT_EQ(serial::findPortHolder(device).pid, 0);
    // The shell opens the device as descriptor 3, and exec then turns it into sleep under the same
    // process id. The holder found must therefore have the spawned id but the name "sleep".
    const pid_t holder = spawn({"sh", "-c", "exec sleep 30 3<" + device});
    ASSERT_GT(holder, 0);
    serial::PortHolder found;
    waitUntil([&] {
        // Kept outside the lambda because the child is dead by the time the result is checked.
        found = serial::findPortHolder(device);
        return found.name == "sleep";
    });
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(found.pid, holder);
    EXPECT_EQ(found.name, "sleep");
}

TEST_F(Connection, TwentyUnplugsReconnectByThemselvesWithoutLeaksOrLostRecords) {
    sim::Config config;
    // Each return brings a new pseudo-terminal, but the link keeps its path, so the mapping of
    // port 1 stays valid through all cycles.
    config.link = (folder / "ttyLOGGER").string();
    config.faults.comeBackAfterMs = 50;
    ASSERT_NO_FATAL_FAILURE(startSimulator(config));
    serial::setPortDevice(1, config.link);
    comPortInit(false);
    ASSERT_TRUE(tickUntilIdentified(3));
    store.recordCount = 7;  // records in memory survive every loss

    int descriptors = 0;
    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Read before the hang-up. The device is back after 50 ms, and a number read later could
        // already be the new one, which would make the wait below run into its time limit.
        const uint32_t generation = simulator->state().ptyGeneration;
        simulator->hangUp();
        ASSERT_TRUE(waitUntil([] { return !linkState.portOpen; }));
        const std::string told = controlText(layout::MONITOR_MESSAGE_LINE);
        EXPECT_NE(told.find("Connection to the logger lost"), std::string::npos) << told;
        EXPECT_EQ(told.find("ioctl"), std::string::npos) << "a stale system error: " << told;
        // The bare label, without an id: the lost logger's name must not stay on display.
        EXPECT_EQ(controlText(layout::MONITOR_ID_DISPLAY), "ID1=");
        EXPECT_TRUE(dimmed(layout::MONITOR_ID_DISPLAY));
        EXPECT_TRUE(dimmed(layout::MONITOR_TIME_DISPLAY));

        ASSERT_TRUE(
            simulator->waitFor([&](const sim::SimulatorState& s) { return s.ptyGeneration > generation; },
                               std::chrono::seconds(5)));
        tick();  // the device is back: reopened and asked at once, without a click
        ASSERT_TRUE(linkState.portOpen);
        EXPECT_NE(controlText(layout::MONITOR_MESSAGE_LINE).find("is back"), std::string::npos);
        // No further tick is given, so the one that reopened the port must also have sent the
        // request.
        ASSERT_TRUE(waitUntil([] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }, 2000));
        EXPECT_FALSE(dimmed(layout::MONITOR_ID_DISPLAY));
        EXPECT_EQ(store.recordCount, 7);
        // The condition is never true, so this runs the event loop for the full 20 ms.
        waitUntil([] { return false; }, 20);  // let closed ports be deleted
        // The baseline is taken after two reconnects, so descriptors opened once and then kept do
        // not count as a leak. One lost per cycle would show as 18 more by cycle 20.
        if (cycle == 2) {
            descriptors = openDescriptors();
        } else if (cycle == 20) {
            EXPECT_LE(openDescriptors(), descriptors) << "descriptors leak across reconnects";
        }
    }
    EXPECT_TRUE(ui::PopupLog().empty()) << "no pop-up for a logger that comes back";
}

// Two loggers on one desk: A is unplugged and B is plugged in, taking A's old device name. B is
// not taken for A (the next command would go to the wrong logger); A is followed by its by-id name
// to wherever it comes back.
TEST_F(Connection, AnotherLoggerOnTheLostOnesPathIsNotTakenForIt) {
    const fs::path byId = folder / "by-id";
    auto plugIn = [&](const std::string& id, const fs::path& device, const std::string& name) {
        sim::Config config;
        config.loggerId = id;
        config.link = device.string();
        auto logger = std::make_unique<sim::Simulator>(config);
        std::string error;
        EXPECT_TRUE(logger->start(&error)) << error;
        // What udev does: a stable name for the adapter, leading to its device node.
        fs::create_symlink(logger->state().slavePath, byId / name);
        return logger;
    };
    const std::string nameA = "usb-Acme_Logger_Cable_A1-if00";
    const std::string nameB = "usb-Acme_Logger_Cable_B2-if00";
    serial::setPortDevice(1, (folder / "ttyUSB0").string());
    serial::setPortDevice(2, (folder / "ttyUSB1").string());
    auto loggerA = plugIn("LOGGER-A", folder / "ttyUSB0", nameA);
    comPortInit(false);
    ASSERT_TRUE(tickUntilIdentified(3));
    ASSERT_EQ(linkState.loggerId, "LOGGER-A");
    EXPECT_EQ(linkState.deviceById, nameA);

    loggerA->hangUp();
    ASSERT_TRUE(waitUntil([] { return !linkState.portOpen; }));
    fs::remove(byId / nameA);
    auto loggerB = plugIn("LOGGER-B", folder / "ttyUSB0", nameB);
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_FALSE(linkState.portOpen) << "logger B, on A's old device, was taken for A";
    EXPECT_NE(linkState.comPort, 0);

    // A is back, on the next device name.
    auto returnedA = plugIn("LOGGER-A", folder / "ttyUSB1", nameA);
    tick();
    ASSERT_TRUE(linkState.portOpen);
    EXPECT_EQ(linkState.comPort, 2);
    ASSERT_TRUE(waitUntil([] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }, 2000));
    EXPECT_EQ(linkState.loggerId, "LOGGER-A");
    EXPECT_GE(returnedA->state().commandLines, 1u);
    EXPECT_EQ(loggerB->state().commandLines, 0u) << "logger B was spoken to as A";
}

TEST_F(Connection, AFruitlessTitleClickWhileUnpluggedKeepsWatchingForTheDevice) {
    sim::Config config;
    config.link = (folder / "ttyLOGGER").string();
    // Long enough for the click below to come while the device is still away.
    config.faults.comeBackAfterMs = 800;
    ASSERT_NO_FATAL_FAILURE(startSimulator(config));
    serial::setPortDevice(1, config.link);
    comPortInit(false);
    ASSERT_TRUE(tickUntilIdentified(3));
    simulator->hangUp();
    ASSERT_TRUE(waitUntil([] { return !linkState.portOpen; }));
    // The click starts a search in which no port can be opened, so it ends with the warning. It
    // must not cancel the watch for the lost device.
    tTitle1CallBack(app.monitorPanel, layout::MONITOR_TITLE, ui::EVENT_LEFT_CLICK, nullptr, 0, 0);
    EXPECT_FALSE(linkState.portOpen);
    EXPECT_EQ(ui::PopupLog().size(), 1u) << "the search found nothing and said so";
    // The second terminal is the one that appears after the hang-up.
    ASSERT_TRUE(simulator->waitFor([](const sim::SimulatorState& s) { return s.ptyGeneration >= 2; },
                                   std::chrono::seconds(5)));
    tick();
    EXPECT_TRUE(linkState.portOpen) << "the device's return went unwatched";
    EXPECT_TRUE(waitUntil([] { return (app.linkStatus & LINK_IDENTIFIED) != 0; }, 2000));
}

TEST_F(Connection, SecondProgramIsToldWhoHoldsThePortAndSigtermLeavesNoLock) {
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    const std::string device = simulator->slavePath();
    const std::string lock = serial::lockFilePath(device);
    if (lock.empty()) GTEST_SKIP() << "no lock directory";
    // The built program runs as a separate process, since a lock held by the test itself would not
    // show how a foreign holder is reported.
    const pid_t first = spawn({MELTRIX_BINARY_DIR "/meltrix", "-platform", "offscreen", "--port", device});
    ASSERT_GT(first, 0);
    // The lock file appears a moment before its holder's number is written into it.
    const bool locked = waitUntil(
        [&] {
            // An empty file yields no number and counts as not locked yet. Comparing with the
            // child's id also rejects a lock left by some other process.
            std::ifstream file(lock);
            long long pid = 0;
            return static_cast<bool>(file >> pid) && pid == first;
        },
        15000);
    // Failure to lock is not asserted here, because the child must first be ended and collected;
    // the ASSERT comes after that.
    if (locked) {
        EXPECT_LT(serial::OpenComConfig(1, device, 38400, 0, 8, 1, 1023, 1023), 0);
        EXPECT_EQ(serial::lastOpenFailure(), serial::OpenFailure::Busy);
        EXPECT_EQ(serial::lastOpenHolder().pid, first);
        EXPECT_EQ(serial::lastOpenHolder().name, "meltrix");
    }
    ::kill(first, SIGTERM);
    int status = 0;
    ::waitpid(first, &status, 0);
    ASSERT_TRUE(locked) << "the program never opened its port";
    // A normal exit with code 0 is required. Death by the signal itself would make WIFEXITED
    // false, and the program would have had no chance to remove its lock.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_FALSE(fs::exists(lock)) << "SIGTERM left the lock file behind";
}

}  // namespace

namespace {

TEST_F(Connection, SerialDialogShowsTheDevicesAndTheDetailsOfTheChosenPort) {
    ASSERT_NO_FATAL_FAILURE(startSimulator());
    serial::setPortDevice(1, simulator->slavePath());
    serial::setPortDevice(2, "/dev/ttyUSB1");
    comPortInit(false);
    ASSERT_TRUE(tickUntilIdentified(3));
    // A commit event stands for the click that opens the dialog, whose handle is then found in
    // linkState.portPanel.
    cSettingCallBack(app.monitorPanel, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    const int dialog = linkState.portPanel;
    ASSERT_GT(dialog, 0);
    std::string first, second, detail;
    int value = 0;
    ui::GetListItem(dialog, layout::PORT_NUMBER, 0, &first, &value);
    ui::GetListItem(dialog, layout::PORT_NUMBER, 1, &second, &value);
    ui::GetCtrlVal(dialog, layout::PORT_DEVICE_PATH, &detail);
    EXPECT_EQ(first, "COM1  " + simulator->slavePath());
    EXPECT_EQ(second, "COM2  /dev/ttyUSB1  (absent)");
    // The replaced system list is empty, so there is no maker or serial number to add and the
    // device line stands alone.
    EXPECT_EQ(detail, "Device: " + simulator->slavePath());
    // Pictures are saved only when the variable names a folder. The 300 ms let the dialog paint
    // first.
    if (const char* shots = std::getenv("MELTRIX_SCREENSHOT_DIR")) {
        ui::ProcessEventsFor(300);
        ui::SavePanelScreenshot(dialog, std::string(shots) + "/serial-dialog.png");
    }
    // Closes through the dialog's own Cancel handler, so it is not left open for the tests that
    // follow.
    cCancelCallBack(dialog, layout::PORT_CANCEL, ui::EVENT_COMMIT, nullptr, 0, 0);
}

}  // namespace
