#pragma once
// Serial ports addressed by number 1..16, on QSerialPort.
//
// Port numbers map to device paths by a fixed rule: 1-8 -> /dev/ttyUSB0-7, 9-12 -> /dev/ttyACM0-3,
// 13-16 -> /dev/ttyS0-3. setPortDevice() overrides one number (the --port option and the [Ports]
// section of local.ini use it).
//
// Received bytes are buffered; the installed callback runs on the GUI thread whenever a complete
// line (terminator byte) or 1023 bytes without one are buffered. Nothing here ever blocks.

#include <string>

namespace serial {

constexpr int maxPorts = 16;
constexpr int LINE_STATUS_DSR = 0x20;  // the logger is present
constexpr int EVENT_RX_CHAR = 0x0001;  // event mask: the event character arrived

using ComCallback = void (*)(int port, int eventMask, void* callbackData);
// Called once when an open port fails (unplugged, hang-up, I/O error); the port is closed first.
using ComLostCallback = void (*)(int port, const std::string& reason);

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
enum class OpenFailure { None, NotFound, PermissionDenied, Busy, Other };
OpenFailure lastOpenFailure();
std::string lastOpenError();  // the system's own words, for logs and details
// Modem-status bits; LINE_STATUS_DSR when the logger is present. A device that cannot report its
// modem lines (a pseudo-terminal) counts as present. Negative when the port is not open.
int GetComLineStatus(int port);
int SetComTime(int port, double seconds);
int FlushInQ(int port);
int FlushOutQ(int port);
int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter,
                       ComCallback callback, void* callbackData);
void SetComLostCallback(ComLostCallback callback);
int GetInQLen(int port);
// True when a whole line (or 1023 bytes without a terminator) is waiting.
bool ComLineReady(int port, int terminator);
// Copies bytes up to the terminator (consumed, not copied), at most maxCount; returns the number
// copied, 0 for an empty line, negative when no complete line is buffered or on error.
int ComRdTerm(int port, char* buffer, int maxCount, int terminator);
// Queues bytes for sending; returns the count queued or negative on error.
int ComWrt(int port, const char* bytes, int count);

}  // namespace serial
