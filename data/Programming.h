#pragma once
// What the program wrote into a logger: a recording plan (the S command with the alarm limits of
// the A command captured with it), a clock setting (C) or an identifier (J). The link fills one as
// the command goes out; the archive keeps it, and a report names the plan behind its records.

#include <cstdint>
#include <string>

struct LoggerProgramming {
    enum class Kind { Plan, Clock, Identifier };
    Kind kind = Kind::Plan;
    std::string loggerId;   // the logger as identified when the command went out
    std::string sentAt;     // PC time, UTC, ISO 8601
    uint32_t sentTime = 0;  // the same moment as a device time of the PC clock
    std::string command;    // the line on the wire, without its carriage return
    std::string port;
    // Plan.
    int32_t points = 0;
    int32_t interval = 0;  // seconds
    char unit = 'M';
    int startMode = 0;
    uint32_t start = 0;  // start mode above 20: the device time of the start; else 0
    int32_t channelMask = 0;
    int32_t alarmMask = 0;        // bits: channel 1 high, 1 low, 2 high, 2 low
    int32_t alarmTenths[4] = {};  // the limits in tenths, in the same order
    // Clock: the device time set. Identifier: the new one and its sleep mode.
    uint32_t clock = 0;
    std::string newLoggerId;
    int sleepMode = 0;
};

// "plan", "clock" or "identifier", as the archive stores it.
const char* programmingKindName(LoggerProgramming::Kind kind);
