#pragma once
// Many loggers at once: recordings loaded as independent values (never the store's records),
// one quantity in one unit system, and the figures of a comparison or a mapping study: per logger
// minimum and maximum with their times, mean, mean kinetic temperature and time beyond limits;
// across loggers at each moment the spread and the hottest and coldest logger; over a period the
// hot and cold spot and the largest spread. Plain C++ with no window.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Excursions.h"
#include "analysis/Statistics.h"
#include "archive/Archive.h"

namespace compare {

// The most recordings one comparison holds.
inline constexpr int maxLoggers = 100;

enum class Quantity { Temperature, Humidity, CarbonDioxide, AirVelocity, AirPressure };
inline constexpr Quantity allQuantities[] = {Quantity::Temperature, Quantity::Humidity,
                                             Quantity::CarbonDioxide, Quantity::AirVelocity,
                                             Quantity::AirPressure};

// "temperature", "humidity", "co2", "air-velocity", "pressure": the command line's words.
const char* quantityWord(Quantity quantity);
std::optional<Quantity> quantityOfWord(const std::string& word);
// The first channel (1..5) of the model that measures `quantity`; 0 when it has none.
int channelOf(int deviceType, Quantity quantity);
// Decimals the figures and the export take the values to.
int decimalsOf(Quantity quantity);

// One logger of a comparison: its records of the chosen quantity, in the comparison's unit.
struct Logger {
    std::string label;  // the position the user typed ("top left, door"); may be empty
    std::string loggerId;
    std::string modelCode;
    int deviceType = 0;
    int channel = 0;  // the model's channel the values come from
    bool recordedImperial = false;
    int32_t interval = 0;         // seconds between records; 0 when unknown
    std::string source;           // the data file, or "archive #N"
    int64_t archiveId = 0;        // 0 when from a file
    std::string sha256;           // of the data file the records came from; empty when unknown
    std::vector<uint32_t> times;  // device times, ascending
    std::vector<double> values;   // as shown, in the comparison's unit system
    // The label, else the identifier, else the file's name: what the legend and columns say.
    std::string name() const;
};

struct Study {
    Quantity quantity = Quantity::Temperature;
    bool imperial = false;  // the unit system every value is in
    std::vector<Logger> loggers;
};

// Reads a data file with the program's own reader into `records`, leaving the store, its
// recording and the window exactly as they were. False with `error` in the user's words.
// `beyondLimit`, when given, hears how many record lines the file held past what one recording
// holds (32,400).
bool readDataFile(const std::string& path, archive::Records* records, std::string* error,
                  int32_t* beyondLimit = nullptr);

// Adds the records' channel of the study's quantity, converted to the study's unit system. False
// (nothing added) when the model lacks the quantity, none of it was recorded, there are no
// records or the study is full; `error` says which.
bool addRecords(Study& study, const archive::Records& records, const std::string& source, int64_t archiveId,
                std::string* error);

// The unit system a study of these recordings takes: theirs when they agree, else `fallback`.
bool commonImperial(const std::vector<archive::Records>& recordings, bool fallback);

// Device times, both ends included.
struct Period {
    uint32_t from = 0;
    uint32_t to = 0;
    bool valid = false;
};
// From the latest first record to the earliest last one; not valid when they do not overlap.
Period overlapOf(const Study& study);
// The records of `logger` inside `period`, as indices; false when none.
bool recordsIn(const Logger& logger, const Period& period, int32_t* first, int32_t* last);

// What the cursor reads of one logger: its record nearest to `time` (device seconds), and only
// while the time lies within the logger's records (half an interval either side).
struct Reading {
    bool valid = false;
    int32_t index = -1;
    uint32_t time = 0;
    double value = 0.0;
};
Reading readingAt(const Logger& logger, double time);

struct LoggerFigures {
    int32_t first = -1;  // records of the period
    int32_t last = -1;
    ChannelStatistics statistics;  // minimum, maximum (with their records), mean, beyond limits
    double meanKinetic = 0.0;      // temperatures only; NaN when none
    std::vector<Excursion> excursions;
    double secondsAbove() const { return statistics.recordsAbove * static_cast<double>(interval); }
    double secondsBelow() const { return statistics.recordsBelow * static_cast<double>(interval); }
    bool passed() const { return statistics.recordsAbove == 0 && statistics.recordsBelow == 0; }
    int32_t interval = 0;
};

// One moment across the loggers: every logger's record within half its interval of `time`.
struct Moment {
    uint32_t time = 0;
    int readings = 0;  // loggers that read at this moment; the figures below need two
    double spread = 0.0;
    int hottest = -1;  // index into study.loggers
    int coldest = -1;
};

struct Figures {
    Period period;
    ChannelLimits limits;
    std::vector<LoggerFigures> loggers;  // one per logger of the study, in its order
    std::vector<Moment> moments;         // of the period, in time order (with two readings or more)
    int hotSpot = -1;                    // highest maximum of the period
    int coldSpot = -1;                   // lowest minimum
    int warmestMean = -1;
    int coolestMean = -1;
    int largestSpreadMoment = -1;  // index into moments
    double largestSpread() const {
        return largestSpreadMoment >= 0 ? moments[static_cast<size_t>(largestSpreadMoment)].spread : 0.0;
    }
};

// The figures of `period`; limits apply to every logger alike. `activationEnergyKj` for the mean
// kinetic temperature of temperatures.
Figures computeFigures(const Study& study, const Period& period, const ChannelLimits& limits,
                       double activationEnergyKj);

// "Temperature" and "°C" of the study's quantity in its unit system, in the language's words.
std::string quantityCaption(Quantity quantity);
std::string quantityCaption(const Study& study);
std::string unitText(const Study& study);
// A colour (0xRRGGBB) per logger, told apart up to a hundred: the same in the window and the report.
int loggerColour(int index);
// "2024-03-01 12:00:00" in the date order of the settings.
std::string timeText(uint32_t time);

// The combined spreadsheet: an ISO 8601 time column and one column per logger headed by its name
// and unit, one row per time any logger recorded in `period`, a blank cell where a logger has no
// record at that time. LF line ends, full stops whatever the locale.
std::string formatCombinedCsv(const Study& study, const Period& period, const std::string& timeTitle,
                              const std::string& unit);

}  // namespace compare
