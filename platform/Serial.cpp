// Serial ports on QSerialPort. Reception never blocks: bytes are buffered here and the installed
// callback runs once a whole line is waiting.
//
// Reading is ours, not QSerialPort's: its notifier woke the program for every few bytes (a line
// at a time at 38400 baud). Ours reads everything waiting, hands over the whole lines, then rests
// a moment so the next wake-up finds several lines; a full read goes on at once.

#include "platform/Serial.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace serial {
namespace {

constexpr int maxLineBytes = 1023;
// How long reading rests after a wake-up on a trickling line: two dozen lines' time at 38400 baud,
// still less than the 50 ms between two paints of the progress, so nothing a user sees.
constexpr int defaultReadRestMs = 40;
int readRestMs = defaultReadRestMs;
// A wake-up that read this much did not wait for a trickle: the next read goes on at once.
constexpr qsizetype busyReadBytes = 2048;

struct Port {
    std::unique_ptr<QSerialPort> device;
    QByteArray input;
    qsizetype consumed = 0;  // bytes of `input` already handed over
    QPointer<QSocketNotifier> reader;
    QPointer<QSocketNotifier> qtReader;  // QSerialPort's own, kept off while ours reads
    QPointer<QTimer> rest;
    ComCallback callback = nullptr;
    void* callbackData = nullptr;
    int eventCharacter = 13;
    bool deliveryQueued = false;
    bool lost = false;
    bool burst = false;  // the last wake-up read a buffer's worth: the source outruns its wire
};

struct SerialState {
    std::array<Port, maxPorts + 1> ports;
    std::array<std::string, maxPorts + 1> overrides;
    bool ignoreDsr = false;
    ComLostCallback lostCallback = nullptr;
    OpenFailure failure = OpenFailure::None;
    std::string failureText;
    PortHolder holder;
    StaleLockFile staleLock;
    std::array<std::string, maxPorts + 1> openedPaths;
    std::function<std::vector<SystemPort>()> systemPorts;
    std::function<std::optional<int>(int)> modemLines;
    std::string byIdDirectory;
    std::string lockDirectory;
};

SerialState& st() {
    static SerialState s;
    return s;
}

bool validPort(int port) {
    return port >= 1 && port <= maxPorts;
}

Port* openPort(int port) {
    if (!validPort(port)) return nullptr;
    Port& p = st().ports[static_cast<size_t>(port)];
    return p.device && p.device->isOpen() ? &p : nullptr;
}

qsizetype waiting(const Port& p) {
    return p.input.size() - p.consumed;
}

bool lineWaiting(const Port& p, int terminator) {
    return waiting(p) >= maxLineBytes || p.input.indexOf(static_cast<char>(terminator), p.consumed) >= 0;
}

// Drops what was handed over, now and then rather than per line.
void compact(Port& p) {
    if (p.consumed == 0) return;
    if (p.consumed == p.input.size()) {
        p.input.clear();
    } else if (p.consumed < 4096 && p.consumed * 2 < p.input.size()) {
        return;
    } else {
        p.input.remove(0, p.consumed);
    }
    p.consumed = 0;
}

void deliver(int port) {
    Port* p = openPort(port);
    if (!p) return;
    p->deliveryQueued = false;
    if (p->callback && lineWaiting(*p, p->eventCharacter)) {
        p->callback(port, EVENT_RX_CHAR, p->callbackData);
    }
}

// Our notifier and rest timer are the device's children, deleted only with it, later: they go
// first, so nothing watches the device's number once it is closed and free for the next open.
void stopReading(Port& p) {
    delete p.reader;
    delete p.rest;
}

// QSerialPort closes the device before it removes its lock file. A second handle keeps the device
// (a pseudo-terminal's number) taken until the lock is gone, so nobody opening the next device of
// that name finds our lock on it.
void closeDevice(QSerialPort* device) {
    if (!device->isOpen()) return;
    const int held = device->handle() >= 0 ? ::dup(static_cast<int>(device->handle())) : -1;
    device->close();
    if (held >= 0) ::close(held);
}

// Closes a port whose device failed; reports it once. Qt's error text is not passed on: after a
// hang-up it carries whatever errno an earlier modem-line probe left behind.
void portLost(int port) {
    Port& p = st().ports[static_cast<size_t>(port)];
    if (p.lost || !p.device) return;
    p.lost = true;
    QSerialPort* device = p.device.release();
    device->disconnect();
    stopReading(p);
    closeDevice(device);
    device->deleteLater();
    p.input.clear();
    p.consumed = 0;
    std::error_code error;
    const bool gone = !fs::exists(st().openedPaths[static_cast<size_t>(port)], error);
    if (st().lostCallback) st().lostCallback(port, gone);
}

bool processAlive(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::string processName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The pid written in a lock file: the first number, whatever the padding (ours write it plain,
// older tools right-aligned in ten columns).
pid_t lockFilePid(const std::string& path) {
    std::ifstream file(path);
    if (!file) return 0;
    long long pid = 0;
    file >> pid;
    return file && pid > 0 && pid < (1LL << 31) ? static_cast<pid_t>(pid) : 0;
}

// A lock left by a process that no longer exists blocks nobody.
void removeStaleLock(const std::string& devicePath) {
    const std::string lock = lockFilePath(devicePath);
    std::error_code error;
    if (lock.empty() || !fs::exists(lock, error)) return;
    const pid_t pid = lockFilePid(lock);
    if (pid > 0 && !processAlive(pid)) fs::remove(lock, error);
}

std::string userName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    return user != nullptr ? std::string(user->pw_name) : std::to_string(uid);
}

// A lock whose program has ended that we could not remove: whoever owns it (or root) can.
bool staleLockInTheWay(const std::string& devicePath) {
    const std::string lock = lockFilePath(devicePath);
    struct stat info {};
    if (lock.empty() || ::stat(lock.c_str(), &info) != 0) return false;
    const pid_t pid = lockFilePid(lock);
    if (pid <= 0 || processAlive(pid)) return false;
    const std::string owner = userName(info.st_uid);
    st().staleLock = {lock, owner == "root" ? owner : owner + ", root"};
    return true;
}

// Only a terminal is a serial port. A path we may not open counts as one: its refusal says more
// than this would.
bool isTerminalDevice(const std::string& path) {
    if (::access(path.c_str(), R_OK | W_OK) != 0) return true;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal;
}

// Why an open failed, found out from the system rather than from Qt, which calls a lock held by
// another program a permission error.
void explainFailure(const std::string& path, QSerialPort::SerialPortError error) {
    std::error_code ec;
    if (error == QSerialPort::DeviceNotFoundError || !fs::exists(path, ec)) {
        st().failure = OpenFailure::NotFound;
        return;
    }
    // Whoever else has /dev/null open does not make it a port in use.
    if (!isTerminalDevice(path)) {
        st().failure = OpenFailure::NotSerial;
        return;
    }
    PortHolder holder = findPortHolder(path);
    if (holder.pid > 0) {
        st().failure = OpenFailure::Busy;
        st().holder = holder;
        return;
    }
    if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
        st().failure = OpenFailure::PermissionDenied;
        return;
    }
    st().failure = error == QSerialPort::PermissionError || error == QSerialPort::OpenError
                       ? OpenFailure::Busy
                       : OpenFailure::Other;
}

std::vector<SystemPort> realSystemPorts() {
    std::vector<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.push_back({info.systemLocation().toStdString(), info.description().toStdString(),
                         info.manufacturer().toStdString(), info.serialNumber().toStdString()});
    }
    return ports;
}

std::string canonical(const std::string& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved.string();
}

std::string byIdDirectory() {
    return st().byIdDirectory.empty() ? "/dev/serial/by-id" : st().byIdDirectory;
}

// Everything the device holds now, then the lines to the callback. A wake-up with nothing to
// read, or an error other than "nothing more", is a lost device (a hang-up reads as EIO or 0).
void readWaiting(int port) {
    Port* p = openPort(port);
    if (!p || !p->reader) return;
    const int fd = static_cast<int>(p->device->handle());
    qsizetype got = 0;
    bool failed = false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            p->input.append(chunk, static_cast<qsizetype>(n));
            got += n;
            if (static_cast<size_t>(n) < sizeof chunk) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The notifier said there is something: nothing at all is a hang-up. Later in the loop,
        // 0 is only a raw-mode terminal with nothing more (no minimum count, no wait).
        failed = n < 0 ? errno != EAGAIN && errno != EWOULDBLOCK : got == 0;
        break;
    }
    if (p->callback && lineWaiting(*p, p->eventCharacter)) deliver(port);
    if (failed) {
        QTimer::singleShot(0, QCoreApplication::instance(), [port]() { portLost(port); });
        if ((p = openPort(port)) && p->reader) p->reader->setEnabled(false);
        return;
    }
    p = openPort(port);  // the callback may have closed or reopened it
    if (!p || !p->reader || !p->rest) return;
    if (got >= busyReadBytes) {
        p->burst = true;
        return;
    }
    p->reader->setEnabled(false);
    // A pseudo-terminal or a device that ignores the baud rate fills the buffer during a rest:
    // resting the full time again would only slow it down.
    p->rest->start(p->burst ? readRestMs / 2 : readRestMs);
    p->burst = false;
}

// Takes reading over from QSerialPort when its read notifier can be found and switched off;
// otherwise its readyRead stays the way in.
bool takeOverReading(int port, QSerialPort* device) {
    const auto handle = device->handle();
    QList<QSocketNotifier*> theirs;
    for (QSocketNotifier* n : device->findChildren<QSocketNotifier*>()) {
        if (n->type() == QSocketNotifier::Read && n->socket() == handle) theirs.push_back(n);
    }
    if (theirs.size() != 1 || handle < 0) return false;
    theirs.front()->setEnabled(false);
    Port& p = st().ports[static_cast<size_t>(port)];
    p.qtReader = theirs.front();
    p.reader = new QSocketNotifier(handle, QSocketNotifier::Read, device);
    p.rest = new QTimer(device);
    p.rest->setSingleShot(true);
    QObject::connect(p.reader, &QSocketNotifier::activated, device, [port]() { readWaiting(port); });
    QObject::connect(p.rest, &QTimer::timeout, device, [port]() {
        Port* q = openPort(port);
        if (q && q->reader) q->reader->setEnabled(true);  // fires at once when bytes came meanwhile
    });
    return true;
}

}  // namespace

std::string defaultDevicePath(int port) {
    if (port >= 1 && port <= 8) return "/dev/ttyUSB" + std::to_string(port - 1);
    if (port >= 9 && port <= 12) return "/dev/ttyACM" + std::to_string(port - 9);
    if (port >= 13 && port <= 16) return "/dev/ttyS" + std::to_string(port - 13);
    return {};
}

void setPortDevice(int port, const std::string& path) {
    if (validPort(port)) st().overrides[static_cast<size_t>(port)] = path;
}

std::string portDevicePath(int port) {
    if (!validPort(port)) return {};
    const std::string& o = st().overrides[static_cast<size_t>(port)];
    return o.empty() ? defaultDevicePath(port) : o;
}

void setIgnoreDsr(bool ignore) {
    st().ignoreDsr = ignore;
}

OpenFailure lastOpenFailure() {
    return st().failure;
}
std::string lastOpenError() {
    return st().failureText;
}
PortHolder lastOpenHolder() {
    return st().holder;
}
StaleLockFile lastStaleLock() {
    return st().staleLock;
}

std::string lockFilePath(const std::string& devicePath) {
    // The same place and name QSerialPort uses, so that we read the lock it writes.
    std::string name = devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
    std::replace(name.begin(), name.end(), '/', '_');
    name = "/LCK.." + name;
    if (!st().lockDirectory.empty()) return st().lockDirectory + name;
    static const char* const directories[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                              "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                              "/var/lock/lockdev", "/run/lock"};
    for (const char* directory : directories) {
        const std::string path = directory + name;
        if (::access(directory, R_OK) != 0) continue;
        if (::access(path.c_str(), F_OK) == 0 || ::access(directory, W_OK) == 0) return path;
    }
    return {};
}

PortHolder findPortHolder(const std::string& devicePath) {
    PortHolder holder;
    const pid_t self = ::getpid();
    const pid_t locker = lockFilePid(lockFilePath(devicePath));
    if (locker > 0 && locker != self && processAlive(locker)) {
        holder.pid = locker;
        holder.name = processName(locker);
        return holder;
    }
    // No lock: look for a process that has the device open.
    const std::string target = canonical(devicePath);
    std::error_code error;
    for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
        const std::string pidText = process.path().filename().string();
        if (pidText.empty() || !std::all_of(pidText.begin(), pidText.end(), ::isdigit)) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(pidText));
        if (pid == self) continue;
        std::error_code fdError;
        for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError).string() == target) {
                holder.pid = pid;
                holder.name = processName(pid);
                return holder;
            }
        }
    }
    return holder;
}

void CloseAllPorts() {
    for (int port = 1; port <= maxPorts; ++port) CloseCom(port);
}

void setSystemPortSource(std::function<std::vector<SystemPort>()> source) {
    st().systemPorts = std::move(source);
}
void setModemLineSource(std::function<std::optional<int>(int port)> source) {
    st().modemLines = std::move(source);
}
void setByIdDirectory(const std::string& directory) {
    st().byIdDirectory = directory;
}
void setLockDirectory(const std::string& directory) {
    st().lockDirectory = directory;
}

std::string byIdName(const std::string& devicePath) {
    const std::string target = canonical(devicePath);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(byIdDirectory(), error)) {
        if (canonical(entry.path().string()) == target) return entry.path().filename().string();
    }
    return {};
}

std::string byIdTarget(const std::string& byIdName) {
    if (byIdName.empty()) return {};
    const std::string link = byIdDirectory() + "/" + byIdName;
    std::error_code error;
    if (!fs::exists(link, error)) return {};
    return canonical(link);
}

std::vector<PortListing> listPorts() {
    const std::vector<SystemPort> system = st().systemPorts ? st().systemPorts() : realSystemPorts();
    std::vector<PortListing> list;
    for (int port = 1; port <= maxPorts; ++port) {
        PortListing entry;
        entry.number = port;
        entry.device = portDevicePath(port);
        const std::string target = canonical(entry.device);
        for (const SystemPort& s : system) {
            if (s.path != entry.device && canonical(s.path) != target) continue;
            entry.present = true;
            entry.description = s.description;
            entry.maker = s.maker;
            entry.serialNumber = s.serialNumber;
        }
        // A device named by hand (a pseudo-terminal, a link) counts when it exists.
        std::error_code error;
        if (!entry.present && entry.device != defaultDevicePath(port)) {
            entry.present = fs::exists(entry.device, error);
        }
        if (entry.present) entry.byId = byIdName(entry.device);
        list.push_back(entry);
    }
    return list;
}

std::vector<int> searchOrder(const std::vector<PortListing>& ports) {
    auto group = [](const PortListing& p) {
        const std::string name = fs::path(canonical(p.device)).filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 || !p.byId.empty()) return 0;
        if (name.rfind("ttyS", 0) == 0) return 2;
        return 1;
    };
    std::vector<const PortListing*> present;
    for (const PortListing& p : ports) {
        if (p.present) present.push_back(&p);
    }
    std::stable_sort(present.begin(), present.end(),
                     [&](const PortListing* a, const PortListing* b) { return group(*a) < group(*b); });
    std::vector<int> order;
    for (const PortListing* p : present) order.push_back(p->number);
    return order;
}

int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize) {
    (void)inputQueueSize;
    (void)outputQueueSize;
    st().failure = OpenFailure::None;
    st().failureText.clear();
    st().holder = {};
    st().staleLock = {};
    if (!validPort(port) || !QCoreApplication::instance()) {
        st().failure = OpenFailure::Other;
        return -1;
    }
    CloseCom(port);
    std::string path = deviceName.empty() ? portDevicePath(port) : deviceName;
    Port& p = st().ports[static_cast<size_t>(port)];
    removeStaleLock(path);
    // Qt takes over a lock whose program name it does not recognise; a live holder keeps its port.
    const pid_t locker = lockFilePid(lockFilePath(path));
    if (locker > 0 && locker != ::getpid() && processAlive(locker)) {
        st().failure = OpenFailure::Busy;
        st().holder = {locker, processName(locker)};
        st().failureText =
            path + ": locked by process " + std::to_string(locker) + " (" + lockFilePath(path) + ")";
        return -2;
    }
    // Qt would call it a port in use, and name nobody.
    if (staleLockInTheWay(path)) {
        st().failure = OpenFailure::StaleLock;
        st().failureText = path + ": stale lock " + st().staleLock.path + " (process " +
                           std::to_string(lockFilePid(st().staleLock.path)) + " has ended)";
        return -2;
    }
    auto device = std::make_unique<QSerialPort>();
    device->setPortName(QString::fromStdString(path));
    device->setBaudRate(static_cast<qint32>(baudRate));
    switch (parity) {
        case 1:
            device->setParity(QSerialPort::OddParity);
            break;
        case 2:
            device->setParity(QSerialPort::EvenParity);
            break;
        case 3:
            device->setParity(QSerialPort::MarkParity);
            break;
        case 4:
            device->setParity(QSerialPort::SpaceParity);
            break;
        default:
            device->setParity(QSerialPort::NoParity);
            break;
    }
    switch (dataBits) {
        case 5:
            device->setDataBits(QSerialPort::Data5);
            break;
        case 6:
            device->setDataBits(QSerialPort::Data6);
            break;
        case 7:
            device->setDataBits(QSerialPort::Data7);
            break;
        default:
            device->setDataBits(QSerialPort::Data8);
            break;
    }
    device->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    device->setFlowControl(QSerialPort::NoFlowControl);
    if (!device->open(QIODevice::ReadWrite)) {
        explainFailure(path, device->error());
        st().failureText = path + ": " + device->errorString().toStdString();
        return -2;
    }
    // The settings may be refused before opening on some devices; apply them again now.
    device->setBaudRate(static_cast<qint32>(baudRate));
    QSerialPort* raw = device.get();
    p.input.clear();
    p.consumed = 0;
    p.burst = false;
    takeOverReading(port, raw);
    // Qt's own notifier reads when ours could not be installed, or when QSerialPort switched it
    // back on by itself (its read calls do): what it read comes here in order, and it goes off again.
    QObject::connect(raw, &QSerialPort::readyRead, raw, [port]() {
        Port* p = openPort(port);
        if (!p) return;
        compact(*p);
        p->input.append(p->device->readAll());
        if (p->qtReader) p->qtReader->setEnabled(false);
        if (p->callback && lineWaiting(*p, p->eventCharacter)) deliver(port);
    });
    QObject::connect(raw, &QSerialPort::errorOccurred, raw, [port, raw](QSerialPort::SerialPortError e) {
        // A hang-up shows as a flood of read errors with the port still open: one is enough.
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError) {
            QTimer::singleShot(0, QCoreApplication::instance(), [port]() { portLost(port); });
            raw->blockSignals(true);
        }
    });
    p.device = std::move(device);
    st().openedPaths[static_cast<size_t>(port)] = path;
    p.lost = false;
    p.deliveryQueued = false;
    return 0;
}

int CloseCom(int port) {
    if (!validPort(port)) return -1;
    Port& p = st().ports[static_cast<size_t>(port)];
    p.callback = nullptr;
    p.callbackData = nullptr;
    p.input.clear();
    p.consumed = 0;
    if (!p.device) return 0;
    QSerialPort* device = p.device.release();
    device->disconnect();
    device->blockSignals(true);
    stopReading(p);
    closeDevice(device);
    device->deleteLater();
    return 0;
}

bool ComIsOpen(int port) {
    return openPort(port) != nullptr;
}

int GetComLineStatus(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    if (st().ignoreDsr) return LINE_STATUS_DSR;
    QSerialPort::PinoutSignals pins;
    if (st().modemLines) {
        const std::optional<int> lines = st().modemLines(port);
        if (!lines) return LINE_STATUS_DSR;
        pins = QSerialPort::PinoutSignals(QFlag(*lines));
    } else {
        pins = p->device->pinoutSignals();
        if (p->device->error() == QSerialPort::UnsupportedOperationError) {
            // Pseudo-terminals and some cables cannot report modem lines: assume the logger is there.
            p->device->clearError();
            return LINE_STATUS_DSR;
        }
    }
    int status = 0;
    if (pins & QSerialPort::DataSetReadySignal) status |= LINE_STATUS_DSR;
    if (pins & QSerialPort::ClearToSendSignal) status |= 0x10;
    if (pins & QSerialPort::RingIndicatorSignal) status |= 0x40;
    if (pins & QSerialPort::DataCarrierDetectSignal) status |= 0x80;
    return status;
}

int SetComTime(int port, double seconds) {
    (void)seconds;  // nothing here ever waits
    return openPort(port) ? 0 : -1;
}

void setReadRest(int milliseconds) {
    readRestMs = milliseconds < 0 ? defaultReadRestMs : milliseconds;
}

int FlushInQ(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    p->device->clear(QSerialPort::Input);
    p->input.clear();
    p->consumed = 0;
    // A fresh start: what comes next is read as soon as it arrives.
    if (p->rest) p->rest->stop();
    if (p->reader) p->reader->setEnabled(true);
    return 0;
}

int FlushOutQ(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    p->device->clear(QSerialPort::Output);
    return 0;
}

int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter, ComCallback callback,
                       void* callbackData) {
    (void)eventMask;
    (void)notifyCount;
    Port* p = openPort(port);
    if (!p) return -1;
    p->callback = callback;
    p->callbackData = callbackData;
    p->eventCharacter = eventCharacter;
    if (callback && lineWaiting(*p, eventCharacter) && !p->deliveryQueued) {
        p->deliveryQueued = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [port]() { deliver(port); });
    }
    return 0;
}

void SetComLostCallback(ComLostCallback callback) {
    st().lostCallback = callback;
}

int GetInQLen(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    return static_cast<int>(waiting(*p));
}

bool ComLineReady(int port, int terminator) {
    Port* p = openPort(port);
    return p && lineWaiting(*p, terminator);
}

int ComRdTerm(int port, char* buffer, int maxCount, int terminator) {
    Port* p = openPort(port);
    if (!p || !buffer || maxCount <= 0) return -1;
    const char* start = p->input.constData() + p->consumed;
    const qsizetype end = p->input.indexOf(static_cast<char>(terminator), p->consumed);
    if (end >= 0 && end - p->consumed <= maxCount) {
        const qsizetype length = end - p->consumed;
        std::memcpy(buffer, start, static_cast<size_t>(length));
        p->consumed = end + 1;
        compact(*p);
        return static_cast<int>(length);
    }
    if (waiting(*p) >= maxCount) {
        std::memcpy(buffer, start, static_cast<size_t>(maxCount));
        p->consumed += maxCount;
        compact(*p);
        return maxCount;
    }
    return -2;  // no complete line yet
}

int GetOutQLen(int port) {
    Port* p = openPort(port);
    if (!p) return -1;
    return static_cast<int>(p->device->bytesToWrite());
}

int ComWrt(int port, const char* bytes, int count) {
    Port* p = openPort(port);
    if (!p || !bytes || count < 0) return -1;
    qint64 n = p->device->write(bytes, count);
    return n < 0 ? -2 : static_cast<int>(n);
}

}  // namespace serial
