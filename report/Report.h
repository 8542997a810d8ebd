#pragma once
// The download report: who recorded what, when, with which limits and whether any was crossed,
// with the chart, every record and the SHA-256 of the data file, as a PDF an auditor can keep.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/Excursions.h"
#include "analysis/Statistics.h"
#include "data/Programming.h"
#include "data/Recording.h"
#include "local/Format.h"  // durationText, as every figure of time is written
#include "platform/PdfDocument.h"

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

// The last page of a report an auditor signs by hand: the comment, then who reviewed and approved.
void addReviewBlock(std::vector<ui::PdfLine>& closing, const std::string& comment);

struct ReportChannel {
    int slot = 0;
    std::string name;     // "Temperature 1"
    std::string unit;     // in the records' unit system; empty for a count
    std::string caption;  // the quantity with its unit: channels of one caption share a chart
    int colour = 0;       // 0xRRGGBB, as the window charts it
    int decimals = 1;
    bool temperature = false;
    double meanKinetic = 0.0;  // valid when temperature
    ChannelLimits limits;
    bool limitsTyped = false;  // typed for the chart, not the alarm limits of the logger settings
    ChannelStatistics statistics;
    std::vector<Excursion> excursions;  // in the order they begin
    std::vector<double> values;         // every record's value as shown, the report's own copy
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
    std::vector<uint32_t> times;  // every record's time, the report's own copy
    int dateOrder = 2;            // as the settings number it
    int32_t interval = 0;
    bool imperial = false;
    double activationEnergy = defaultActivationEnergy;
    std::vector<ReportChannel> channels;
    std::vector<std::string> unrecorded;  // the model's channels the recording left off, by name
    std::string sha256;         // of the file as the records were read or written; empty when unknown
    std::string fileProblem;    // why it could not be read
    bool fileChanged = false;   // the file is no longer what the records were read from or written to
    std::string currentSha256;  // the file's hash now, when it changed and can be read
    std::string timeZone;       // the PC's offset from UTC, "+01:00"
    std::string comment;        // typed by the user before writing; may be empty
    // The plan the program wrote into the logger for these records, when the archive knows it.
    bool planAsked = false;  // an archive was there to ask
    bool planKnown = false;
    LoggerProgramming plan;
};

// Gathers the report of the store's records; `origin`, `filePath` and `downloadTime` say where
// they came from (the command-line tool passes the file it loaded).
ReportData collectReport(RecordsOrigin origin, const std::string& filePath, const std::string& downloadTime,
                         const ReportSettings& settings);

// The report's pages, with its charts drawn: call on the user-interface thread (the toolkit
// running, no window needed). The document holds its own copy of the records.
ui::PdfDocument prepareReport(const ReportData& data, const ReportSettings& settings);
// Writes a prepared report as a PDF to `path`, replaced whole or not at all as every saved file
// is (atomicfile), on any thread; false with `error` set when it cannot be written. `progress`
// returning false stops it: no file is left, the old one stays, and `cancelled` is set.
bool writeReportDocument(const ui::PdfDocument& document, const std::string& path, std::string* error,
                         const ui::PdfProgress& progress = {}, bool* cancelled = nullptr);
// Both at once, on the user-interface thread (the command-line tool, tests).
bool writeReport(const ReportData& data, const ReportSettings& settings, const std::string& path,
                 std::string* error);

// The longest comment a report takes.
inline constexpr int reportCommentLength = 500;

// The menu command: asks for the PDF's path and a comment, writes the report of the records in
// memory off the user-interface thread, with a progress window and Cancel, and says the report's
// own SHA-256.
int cReportCallBack(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
