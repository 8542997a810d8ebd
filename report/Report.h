#pragma once
// The download report: who recorded what, when, with which limits and whether any was crossed,
// with the chart, every record and the SHA-256 of the data file, as a PDF an auditor can keep.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Excursions.h"
#include "analysis/Statistics.h"
#include "data/Recording.h"
#include "local/Format.h"  // durationText, as every figure of time is written

inline constexpr double gasConstant = 8.314472;              // J/(mol K)
inline constexpr double defaultActivationEnergy = 83.14472;  // kJ/mol

struct ReportSettings {
    double activationEnergy = defaultActivationEnergy;  // kJ/mol
    int paper = 0;                                      // 0 as the locale has it, 1 A4, 2 Letter
};
// [General] ReportActivationEnergy and ReportPaper of local.ini (the user's file over the shipped
// one); a missing or unreadable value keeps the default.
ReportSettings readReportSettings();

// Mean kinetic temperature of values[first .. last] in the unit given (Fahrenheit or Celsius),
// computed in kelvin: dH/R / -ln(mean of exp(-dH / (R T))). NaN values are skipped; NaN when no
// value is left or the activation energy is not positive.
double meanKineticTemperature(const double* values, int32_t first, int32_t last, double activationEnergyKj,
                              bool fahrenheit);

// True when channel (1..5) of the device type holds a temperature.
bool channelIsTemperature(int deviceType, int channel);

struct ReportChannel {
    int slot = 0;
    std::string name;  // "Temperature 1"
    std::string unit;  // in the records' unit system; empty for a count
    int decimals = 1;
    bool temperature = false;
    double meanKinetic = 0.0;  // valid when temperature
    ChannelLimits limits;
    bool limitsTyped = false;  // typed for the chart, not the alarm limits of the logger settings
    ChannelStatistics statistics;
    std::vector<Excursion> excursions;  // in the order they begin
    bool passed() const { return statistics.recordsAbove == 0 && statistics.recordsBelow == 0; }
    bool hasLimits() const { return limits.hasLow || limits.hasHigh; }
};

// Everything the report says, gathered from the records in memory.
struct ReportData {
    RecordsOrigin origin = RecordsOrigin::None;
    std::string loggerId;
    std::string modelCode;
    std::string firmware;
    int deviceType = 0;
    std::string filePath;
    std::string downloadTime;
    std::string program;
    std::string created;
    int32_t records = 0;
    uint32_t firstTime = 0;
    uint32_t lastTime = 0;
    int32_t interval = 0;
    bool imperial = false;
    double activationEnergy = defaultActivationEnergy;
    std::vector<ReportChannel> channels;
    std::string sha256;         // of the file as the records were read or written; empty when unknown
    std::string fileProblem;    // why it could not be read
    bool fileChanged = false;   // the file is no longer what the records were read from or written to
    std::string currentSha256;  // the file's hash now, when it changed and can be read
    std::string timeZone;       // the PC's offset from UTC, "+01:00"
    std::string comment;        // typed by the user before writing; may be empty
};

// Gathers the report of the store's records; `origin`, `filePath` and `downloadTime` say where
// they came from (the command-line tool passes the file it loaded).
ReportData collectReport(RecordsOrigin origin, const std::string& filePath, const std::string& downloadTime,
                         const ReportSettings& settings);

// Writes the report of the store's records as a PDF to `path`, replaced whole or not at all as
// every saved file is (atomicfile); false with `error` set when it cannot be written. Needs the
// toolkit running, but no window.
bool writeReport(const ReportData& data, const ReportSettings& settings, const std::string& path,
                 std::string* error);

// The longest comment a report takes.
inline constexpr int reportCommentLength = 500;

// The menu command: asks for the PDF's path and a comment, writes the report of the records in
// memory and says the report's own SHA-256.
int cReportCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
