#pragma once
// Serial ports addressed by number 1..16, on QSerialPort.
//
// Port numbers map to device paths by a fixed rule: 1-8 -> /dev/ttyUSB0-7, 9-12 -> /dev/ttyACM0-3,
// 13-16 -> /dev/ttyS0-3. setPortDevice() overrides one number (the --port option and the [Ports]
// section of local.ini use it).
//
// Received bytes are buffered; the installed callback runs on the GUI thread whenever a complete
// line (terminator byte) or 1023 bytes without one are buffered. Nothing here ever blocks.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace serial {

constexpr int maxPorts = 16;
constexpr int LINE_STATUS_DSR = 0x20;  // the logger is present
constexpr int EVENT_RX_CHAR = 0x0001;  // event mask: the event character arrived

using ComCallback = void (*)(int port, int eventMask, void* callbackData);
// Called once when an open port fails (unplugged, hang-up, I/O error); the port is closed first.
// deviceGone: the device node has disappeared (unplugged) rather than the line hung up.
using ComLostCallback = void (*)(int port, bool deviceGone);

std::string defaultDevicePath(int port);
void setPortDevice(int port, const std::string& path);  // empty restores the rule
std::string portDevicePath(int port);
// When set, ports report the logger present even if the device shows DSR off.
void setIgnoreDsr(bool ignore);

// Negative on failure; lastOpenError() then describes why (e.g. the dialout group).
int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
bool ComIsOpen(int port);
// StaleLock: a lock file left by a program that has ended, which we may not remove.
// NotSerial: the path is something else (a file, /dev/null), whoever has it open.
enum class OpenFailure { None, NotFound, PermissionDenied, Busy, StaleLock, NotSerial, Other };
OpenFailure lastOpenFailure();
std::string lastOpenError();  // the system's own words, for logs and details
// The program that holds a busy device, when it can be found (lock file, open descriptors).
struct PortHolder {
    pid_t pid = 0;  // 0: unknown
    std::string name;
};
PortHolder lastOpenHolder();
// The lock file in the way after a StaleLock failure, and the users who may remove it.
struct StaleLockFile {
    std::string path;
    std::string removableBy;  // "root", or e.g. "alice, root"
};
StaleLockFile lastStaleLock();
PortHolder findPortHolder(const std::string& devicePath);
// Where the lock file of a device lives, e.g. /var/lock/LCK..ttyUSB0.
std::string lockFilePath(const std::string& devicePath);
// Closes every port (their lock files go with them); for the end of the program.
void CloseAllPorts();

// ---- what the system offers ----------------------------------------------------------------
// A serial device the system reports, with what it says about itself.
struct SystemPort {
    std::string path;  // /dev/ttyUSB0
    std::string description;
    std::string maker;
    std::string serialNumber;
};
// One port number as the user sees it.
struct PortListing {
    int number = 0;
    std::string device;  // the path the number maps to
    bool present = false;
    std::string description;
    std::string maker;
    std::string serialNumber;
    std::string byId;  // name under /dev/serial/by-id, empty when none
};
// Ports 1..16 with what is known of each device.
std::vector<PortListing> listPorts();
// The order in which a search tries the present ports: USB and ACM adapters first, built-in
// ttyS ports last, port number order within each group.
std::vector<int> searchOrder(const std::vector<PortListing>& ports);
// The /dev/serial/by-id name of a device path, empty when it has none.
std::string byIdName(const std::string& devicePath);
// The device a /dev/serial/by-id name leads to now, empty when it is not there.
std::string byIdTarget(const std::string& byIdName);
// Tests replace what the system reports; an empty function restores the real sources.
void setSystemPortSource(std::function<std::vector<SystemPort>()> source);
void setByIdDirectory(const std::string& directory);  // empty: /dev/serial/by-id
void setLockDirectory(const std::string& directory);  // empty: the first usable system one
// Modem-status bits; LINE_STATUS_DSR when the logger is present. A device that cannot report its
// modem lines (a pseudo-terminal) counts as present. Negative when the port is not open.
int GetComLineStatus(int port);
// What the device reports of its modem lines, as QSerialPort::PinoutSignals bits; nullopt for a
// device that cannot report them. Tests drive the lines here, since pseudo-terminals have none; an
// empty function restores the device's own.
void setModemLineSource(std::function<std::optional<int>(int port)> source);
int SetComTime(int port, double seconds);
int FlushInQ(int port);
// Reading rests a little after each wake-up so that a trickle of lines costs few wake-ups. Harnesses
// that feed the port and check at once set 0; negative restores the default.
void setReadRest(int milliseconds);
int FlushOutQ(int port);
int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter, ComCallback callback,
                       void* callbackData);
void SetComLostCallback(ComLostCallback callback);
int GetInQLen(int port);
// Bytes queued for sending and not yet handed to the device; negative when the port is not open.
int GetOutQLen(int port);
// True when a whole line (or 1023 bytes without a terminator) is waiting.
bool ComLineReady(int port, int terminator);
// Copies bytes up to the terminator (consumed, not copied), at most maxCount; returns the number
// copied, 0 for an empty line, negative when no complete line is buffered or on error.
int ComRdTerm(int port, char* buffer, int maxCount, int terminator);
// Queues bytes for sending; returns the count queued or negative on error.
int ComWrt(int port, const char* bytes, int count);

}  // namespace serial
