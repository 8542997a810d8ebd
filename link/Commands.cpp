// The commands we send to the logger and the transmitter that puts them on the wire.

#include <cstring>
#include <string>

#include "clock/Clock.h"
#include "link/Link.h"
#include "platform/Serial.h"

PendingSettings pendingSettings;

namespace {

// Decimal integers only: the C library's integer formatting takes nothing from the locale.
std::string number(int32_t value) {
    return std::to_string(value);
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

void sendCommand(char letter) {
    const std::string command = encodeCommand(letter);
    if (!command.empty()) txCommand(command.c_str(), static_cast<int>(command.size()));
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
