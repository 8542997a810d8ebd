#pragma once
// The logger's clock: a 32-bit count of seconds since 2010-01-01 00:00:00 local wall-clock time,
// and its date and time texts in the configured date order (local.dateFormat: 2 Y-M-D, 1 D-M-Y,
// 0 M-D-Y). Plain month-table arithmetic: no time zones, no daylight saving.

#include <cstdint>
#include <string>

using DeviceTime = uint32_t;

constexpr uint32_t lastDecodableDeviceTime = 2871676799u;  // 2100-12-31 23:59:59

// Day number of a date, 2010-01-01 being day 1; 0 for any year before 2010.
int32_t bRtc2Days(int32_t year, int32_t month, int32_t day);
// Parses a date text (order by dateFormat, fields split at '/' or '-') and a time text (split at
// ':'); stores and returns the DeviceTime, in 32-bit signed arithmetic (negative before 2010).
int32_t rtc2CRtc(const std::string& dateText, const std::string& timeText, int32_t* result);
// Splits a DeviceTime into its calendar fields; beyond 2100 gives 2100-00-00 00:00:00.
void cRtc2BRtc(uint32_t value, int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
               int32_t* second);
// Date text (by dateFormat, or by `order` when it is 0..2) and "%02d:%02d:%02d" time text of a
// DeviceTime.
void cRtc2Rtc(uint32_t value, std::string* dateText, std::string* timeText, int order = -1);
// Today's date as a 10-character text in the dateFormat order (or `order`, as above).
std::string dateStr(int order = -1);
// Today's date (as dateStr) and the time of day from one reading of the clock: read apart, a
// reading at midnight could take the old day's date with the new day's time.
void nowTexts(std::string* dateText, std::string* timeText);
// "<date> <time>" of now, from one reading of the clock.
std::string dateTimeNow();
// ISO 8601 "2017-02-27T22:00:00" of a DeviceTime, with `offset` ("+01:00") after it when given;
// empty for a value the clock cannot decode.
std::string isoDateTime(uint32_t value, const std::string& offset = {});
