// The commands we send to the logger and the transmitter that puts them on the wire.

#include <cstring>
#include <string>

#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Programming.h"
#include "link/Link.h"
#include "platform/Serial.h"
#include "state/AppState.h"
#include "state/AuditNote.h"

PendingSettings pendingSettings;

namespace {

// Decimal integers only: the C library's integer formatting takes nothing from the locale.
std::string number(int32_t value) {
    return std::to_string(value);
}

// An identifier just written: what follows it in the same few minutes goes to the logger under
// its new name, though it is not identified again yet.
struct Renamed {
    std::string from, to;
    uint32_t at = 0;
} renamed;
constexpr uint32_t renameWindow = 600;

// What a plan, clock or identifier command wrote into the logger, as the archive keeps it.
void noteProgramming(char letter, const std::string& command) {
    if (dataHooks.loggerProgrammed == nullptr) return;
    const PendingSettings& p = pendingSettings;
    LoggerProgramming r;
    if (letter == 'S') {
        r.kind = LoggerProgramming::Kind::Plan;
        r.points = p.settingsPoints;
        r.interval = p.settingsInterval;
        r.unit = p.settingsUnit;
        r.startMode = p.startMode;
        r.start = p.startMode > 20 ? static_cast<uint32_t>(p.settingsStart) : 0;
        r.channelMask = p.settingsChannelMask;
        // The alarm limits are taken with the plan and go out right after it.
        r.alarmMask = p.alarmMask;
        r.alarmTenths[0] = p.ch1HighAlarm;
        r.alarmTenths[1] = p.ch1LowAlarm;
        r.alarmTenths[2] = p.ch2HighAlarm;
        r.alarmTenths[3] = p.ch2LowAlarm;
    } else if (letter == 'C') {
        r.kind = LoggerProgramming::Kind::Clock;
        r.clock = p.clockValue;
    } else if (letter == 'J') {
        r.kind = LoggerProgramming::Kind::Identifier;
        r.newLoggerId = p.newLoggerId;
        r.sleepMode = p.sleepMode;
    } else {
        return;
    }
    r.loggerId = linkState.loggerId;
    r.port = linkState.devicePath;
    std::string date, time;
    nowTexts(&date, &time);
    int32_t now = 0;
    rtc2CRtc(date, time, &now);
    r.sentTime = static_cast<uint32_t>(now);
    r.command = command.substr(0, command.find('\r'));
    if (r.kind == LoggerProgramming::Kind::Identifier) {
        renamed = {r.loggerId, r.newLoggerId, r.sentTime};
    } else if (!renamed.from.empty() && r.loggerId == renamed.from && r.sentTime >= renamed.at &&
               r.sentTime - renamed.at < renameWindow) {
        r.loggerId = renamed.to;
    }
    dataHooks.loggerProgrammed(r);
}

}  // namespace

std::string encodeCommand(char letter) {
    PendingSettings& p = pendingSettings;
    switch (letter) {
        case 'I':
            return "I\r";
        case 'M':
            return "M\r";
        case 'D':
            return "D\r";
        case 'Q':
            return "Q\r";
        case 'J':
            return "J " + p.newLoggerId + " " + number(p.sleepMode) + "\r";
        case 'C': {
            // The clock texts are read only now, so the value is as fresh as the last confirmation.
            int32_t value = 0;
            rtc2CRtc(p.clockDateText, p.clockTimeText, &value);
            p.clockValue = static_cast<uint32_t>(value);
            return "C " + number(value) + "\r";
        }
        case 'S':
            return "S " + number(p.settingsInterval) + " " + std::string(1, p.settingsUnit) + " " +
                   number(p.settingsStart) + " " + number(p.settingsPoints / 1000) + " " +
                   number(p.settingsChannelMask) + "\r";
        case 'A':
            return "A " + number(p.alarmMask) + " " + number(p.ch1HighAlarm) + " " + number(p.ch1LowAlarm) +
                   " " + number(p.ch2HighAlarm) + " " + number(p.ch2LowAlarm) + "\r";
        default:
            return std::string();
    }
}

namespace {

// The bytes as the entry shows them: printable as they are, the rest as \xNN.
std::string visibleBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A program is the identifier, plan and alarm commands that one confirmation queued: one entry
// when the last of them has gone out.
std::string programSent;

void noteSent(char letter, const std::string& command) {
    const PendingSettings& p = pendingSettings;
    if (letter == 'C') {
        noteAudit({"set-clock", "", "",
                   "clock=" + p.clockDateText + " " + p.clockTimeText + "\nvalue=" + number(p.clockValue) +
                       "\nsent=" + visibleBytes(command)});
        return;
    }
    if (letter != 'J' && letter != 'S' && letter != 'A') return;
    if (letter == 'J') {
        programSent += "identifier=" + p.newLoggerId + "\nsleep=" + number(p.sleepMode) + "\n";
    } else if (letter == 'S') {
        programSent += "points=" + number(p.settingsPoints) + "\ninterval=" + number(p.settingsInterval) +
                       "\nunit=" + std::string(1, p.settingsUnit) + "\nstart-mode=" + number(p.startMode) +
                       "\nstart=" + number(p.settingsStart) + "\nchannels=" + number(p.settingsChannelMask) +
                       "\n";
    } else {
        programSent += "alarms=" + number(p.alarmMask) + " " + number(p.ch1HighAlarm) + " " +
                       number(p.ch1LowAlarm) + " " + number(p.ch2HighAlarm) + " " + number(p.ch2LowAlarm) +
                       "\n";
    }
    programSent += "sent=" + visibleBytes(command) + "\n";
    // The flag of the command just sent is cleared after this; those still set follow it.
    const bool more = (letter != 'J' && app.idPending) ||
                      (letter != 'S' && letter != 'A' && app.settingsPending) ||
                      (letter != 'A' && app.alarmPending);
    if (more) return;
    programSent.pop_back();
    noteAudit({"program", "", "", programSent});
    programSent.clear();
}

}  // namespace

void sendCommand(char letter) {
    const std::string command = encodeCommand(letter);
    if (command.empty()) return;
    if (txCommand(command.c_str(), static_cast<int>(command.size())) > 0) {
        noteProgramming(letter, command);
        noteSent(letter, command);
    }
}

int txCommand(const char* text, int /*length*/) {
    if (text == nullptr) return 0;
    const int count = static_cast<int>(std::strlen(text));
    const int status = serial::GetComLineStatus(linkState.comPort);
    // A closed port (negative status) is as absent as a logger without its line.
    if (status < 0 || (status & serial::LINE_STATUS_DSR) == 0) {
        linkState.portOpen = false;
        return 0;
    }
    return serial::ComWrt(linkState.comPort, text, count);
}
