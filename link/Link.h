#pragma once
// The device link: serial port set-up and search, line receiver and parser, command set,
// model catalogue and identification, status report.

#include <cstdint>
#include <string>
#include <vector>

#include "model/Models.h"
#include "platform/Serial.h"

struct LinkState {
    // Serial port in use.
    int32_t comPort = 1;
    int32_t baudRate = 38400;
    int32_t parity = 0;
    int32_t dataBits = 8;
    int32_t stopBits = 1;
    bool portOpen = false;
    int portPanel = 0;  // serial settings dialog while it exists

    // Search: a port that opened is only the logger once it answers the identification.
    std::vector<int> searchQueue;  // ports still to try
    // Listing every port takes a while, so the ports after the saved one are listed only when it
    // does not answer: the saved port while that list is owed, else 0.
    int32_t searchListOwed = 0;
    bool probing = false;
    int probeTicks = 0;
    std::string searchProblems;  // what stopped other ports, for the warning
    std::string searchDetails;   // the system's words for the same
    // Ports of the search that opened, as "COM3 /dev/ttyUSB0": with nothing on their line (DSR
    // off), or with a line but no answer; the warning tells the two apart from a port not there.
    std::vector<std::string> searchNoLine;
    std::vector<std::string> searchSilent;
    // The most telling reason a port of the latest search would not open (permission, then busy,
    // then any other), None when every port tried opened or was not there.
    serial::OpenFailure searchFailure = serial::OpenFailure::None;
    // The device in use, kept after a loss so that its return is recognised.
    std::string devicePath;
    std::string deviceById;
    bool awaitingReturn = false;

    // Line receiver and tokenizer.
    char rxLine[1024] = {};
    int cursor = 0;
    bool lineEnded = false;

    // Identification.
    std::string loggerId;    // up to 23 characters
    std::string modelCode;   // up to 14 characters
    std::string versionTag;  // up to 8 characters
    float firmwareVersion = 1.0f;
    uint8_t deviceType = model::startupModelType;

    // Status report: what the attached logger holds. The records in the store have their own
    // unit, channels and interval (store.recording), taken from here when a download starts.
    int32_t loggerPointCount = 0;    // cut to what the store holds
    int32_t reportedPointCount = 0;  // as reported
    int32_t sampleInterval = 0;
    uint32_t logStartTime = 0;
    char unitCode = 'M';            // 'M'/'C' metric, 'I'/'F' imperial
    int32_t logChannelMask = 0x1F;  // channels the logger records
    std::string statusSummary;      // the report's one-line summary, empty until one is read

    // Fields of the latest "d" or "v" line; unfilled slots keep their values.
    int32_t rawReading[5] = {};
};
extern LinkState linkState;

// Values captured from the logger settings dialog for the commands S, A, C and J.
struct PendingSettings {
    int32_t settingsInterval = 2;
    char settingsUnit = 'M';
    int8_t startMode = 0;
    int32_t settingsStart = 0;
    int32_t settingsPoints = 3;
    int32_t settingsChannelMask = 0;
    std::string startDateText;
    std::string startTimeText;
    int32_t alarmMask = 0;
    int32_t ch1HighAlarm = 0;
    int32_t ch1LowAlarm = 0;
    int32_t ch2HighAlarm = 0;
    int32_t ch2LowAlarm = 0;
    std::string newLoggerId;  // up to 20 characters
    uint8_t sleepMode = 0;
    std::string clockDateText;
    std::string clockTimeText;
    uint32_t clockValue = 0;
};
extern PendingSettings pendingSettings;

void resetLinkState();  // tests

// ---- serial port set-up and search --------------------------------------------------------
void comPortInit(bool recall);
// Applies the [Ports] section of local.ini (device paths per port number, IgnoreDSR).
void applyPortOverrides();
void comPortSearch();
// Uses only `port` (with the [Ports] mapping and the search's settings): opened and given the
// same ticks to answer as a searched port; no other port is tried.
void comPortOnly(int port);
// Called on every poll tick: gives up on a port that does not answer and moves the search on,
// and reopens a lost device once it is back. True when it told the user something.
bool linkWatch();
// The identifier, status and clock fields show whether a logger is attached.
void showLoggerAttached(bool attached);
// The serial dialog's line for one port, e.g. "COM1  /dev/ttyUSB0  FT232R USB UART".
std::string portListText(const serial::PortListing& port);
// Everything known of one port, a line per fact, for the dialog and the command line.
std::string portDetailText(const serial::PortListing& port);
// Why the latest open of `device` failed, in the user's words; empty when it is simply not there.
std::string portOpenFailureText(const std::string& device);
// Opens a port with the given settings; true when it opened and the logger line is present.
bool openLoggerPort(int port, int baudRate, int parity, int dataBits, int stopBits);
// The serial settings a user chose: the port and its line.
struct PortChoice {
    int port = 1, baudRate = 38400, dataBits = 8, parity = 0, stopBits = 1;
};
// Switches to them: another port or rate is tried while the old port stays open (a failure says
// why and keeps it); the line settings are taken as they are. The serial dialog's OK.
void applyPortChoice(const PortChoice& choice);
// A click on the main window's title: identify the logger again.
int tTitle1CallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// ---- line receiver and parser -------------------------------------------------------------
void comPortCharDetCallBack(int port, int eventMask, void* callbackData);
void analysisComPortData();
// Parses the received line in linkState.rxLine and acts on every answer in it: identity, status,
// records, acknowledgements (the name is historical: it is the parser and dispatcher both).
void eiPaser();
// Feeds one received line (without its carriage return) through the parser; the line is cut to
// 1023 characters. Used by the receiver and by tests.
void parseLine(const std::string& line);
int isCommand();
// The next token of linkState.rxLine (from its start when firstToken), cut at a blank or after
// 23 characters and NUL-terminated in place; nullptr at the end of the line and for the empty
// token between two delimiters (the cursor then moves past one of them).
char* nextToken(bool firstToken);
bool delimits(char c);
bool lookupCommand(const char* token, const char* keyword);
// Take the next token and parse it: isString copies at most `capacity` bytes (empty when the line
// ended); isNumber reads a signed decimal, saturating at the int32 range, 0 when none.
void isString(std::string* destination, std::size_t capacity);
int32_t isNumber();
// The next token's first character, '\0' when there is none.
char isCharacter();
// The next token's first four characters as hexadecimal (a character that is no hex digit counts
// as 0); 0 when there is no token.
int32_t isHexNumber();
int hex2Dec(char c);

// ---- command set and transmitter ----------------------------------------------------------
// Encodes one command ('I', 'M', 'D', 'Q', 'J', 'C', 'S', 'A') from the pending settings.
std::string encodeCommand(char letter);
void sendCommand(char letter);
int txCommand(const char* text, int length);

// ---- catalogue and identification ---------------------------------------------------------
void updateId();
void updateDeviceName();
// Takes the type of `modelCode` from the model table (unknown codes: type 2), lays the store out
// for it and reads the firmware version from the version tag; returns the type.
int chkDeviceMode(const std::string& modelCode);
// The start on alarm (start-mode code 5) exists only on type 4, from firmware 2.0 on.
bool hasAlarmStart();
bool lookupDevice(const std::string& a, const std::string& b);
// The catalogue's model code of a device type; empty outside 1..10.
const char* catalogueModelCode(int deviceType);

// ---- status report ------------------------------------------------------------------------
// After a status report: lays out the monitor panel for the type and unit, shows the summary
// and channels, caps the point count at the store, and hands the report to a waiting download.
void updateSchedule();
// The channel list text for a device type and recording mask, e.g. "(Temp,Hum) ".
std::string channelListText(int deviceType, int32_t mask);
