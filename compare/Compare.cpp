/*
 * Turns logger recordings into one Study and works out its figures, its spreadsheet text, and the
 * names and colours shown for it. readDataFile borrows the global store to load a file and hands
 * the result back as independent records; addRecords picks the channel of the study's quantity and
 * converts, sorts and rounds it into a Logger. The later functions rely on what addRecords leaves
 * behind: strictly ascending times, one value per time, a single unit system. A Period, often from
 * overlapOf, is turned into index ranges by recordsIn, and computeFigures and formatCombinedCsv
 * both walk those ranges. Reading a file changes global state for a while, so it must not overlap
 * other use of the store.
 */
#include "compare/Compare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "archive/Recordings.h"
#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "files/SpreadsheetExport.h"
#include "local/ChannelTexts.h"
#include "local/Format.h"
#include "model/Models.h"
#include "report/Report.h"
#include "state/AppState.h"

namespace compare {

namespace {

struct QuantityRow {
    Quantity quantity;
    const char* word;
    const char* nameKey;  // the model's quantity name key
    int decimals;
};
// The word column serves both directions, quantityWord and quantityOfWord, so the words must stay
// distinct. The first row is also what rowOf gives for a quantity with no row of its own.
constexpr QuantityRow quantityRows[] = {
    {Quantity::Temperature, "temperature", "Sensor-1", 1},
    {Quantity::Humidity, "humidity", "Sensor-2", 1},
    {Quantity::CarbonDioxide, "co2", "Sensor-3", 0},
    {Quantity::AirVelocity, "air-velocity", "Sensor-5", 2},
    {Quantity::AirPressure, "pressure", "Sensor-7", 1},
};

const QuantityRow& rowOf(Quantity quantity) {
    for (const QuantityRow& row : quantityRows) {
        if (row.quantity == quantity) return row;
    }
    return quantityRows[0];
}

// The store as it stood, put back whole: the block, its layout and what the records are. Loading a
// file for a comparison goes through the store because that is where the reader puts records.
class StoreKeeper {
  public:
    StoreKeeper()
        : saved_(store),
          savedFile_(dataFile),
          savedHooks_(dataHooks),
          block_(store.block != nullptr ? new unsigned char[storeBlockBytes] : nullptr) {
        // The block's bytes are copied apart from the store object that refers to them. With no
        // block there is nothing to copy, and block_ stays null.
        if (block_) std::memcpy(block_.get(), store.block, storeBlockBytes);
        // Nothing is drawn, archived, remembered or said for records that only pass through: the
        // title, the status field and the message line go on naming the records in memory.
        dataHooks = DataHooks{};
        const auto quiet = [](const std::string&) {};
        app.face.message = quiet;
        app.face.progress = quiet;
        app.face.identifier = quiet;
        app.face.status = quiet;
        app.face.title = quiet;
        app.face.chart = [] {};
    }
    ~StoreKeeper() {
        if (block_) std::memcpy(store.block, block_.get(), storeBlockBytes);
        // Read before the assignment below overwrites it. The store gets its old contents back but
        // a number above both revisions: saved at 7 and left at 9 by the load, it ends at 10, so
        // neither number comes to stand for different contents.
        const uint64_t revision = store.revision;
        store = saved_;
        store.revision = std::max(revision, saved_.revision) + 1;
        dataFile = savedFile_;
        dataHooks = savedHooks_;
        app.face = savedFace_;
    }
    // A copy would put the saved state back a second time, at some later moment, over whatever the
    // store held by then.
    StoreKeeper(const StoreKeeper&) = delete;
    StoreKeeper& operator=(const StoreKeeper&) = delete;

  private:
    LoggedDataStore saved_;
    DataFileState savedFile_;
    DataHooks savedHooks_;
    Face savedFace_;
    std::unique_ptr<unsigned char[]> block_;
};

// Only temperatures differ in formula here; other quantities pass through unchanged whatever the
// two flags say. Going to imperial, 20.0 becomes 20.0 * 1.8 + 32.0 = 68.0.
double converted(double value, bool temperature, bool fromImperial, bool toImperial) {
    if (!temperature || fromImperial == toImperial) return value;
    return toImperial ? value * 1.8 + 32.0 : (value - 32.0) / 1.8;
}

// "-0.0" is a rounding artefact, not a reading below zero.
void appendNumber(std::string& out, double value, int decimals) {
    // Room for the longest double in fixed notation, 309 digits before the point, plus sign, point
    // and decimals. to_chars ignores the locale, so the separator is a full stop everywhere.
    char buffer[512];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return;
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // Drops the sign only when no digit other than zero is left after rounding: -0.04 to one
    // decimal is "-0.0" and becomes "0.0", while "-0.5" keeps its sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) text.remove_prefix(1);
    out.append(text);
}

}  // namespace

const char* quantityWord(Quantity quantity) {
    return rowOf(quantity).word;
}

std::optional<Quantity> quantityOfWord(const std::string& word) {
    for (const QuantityRow& row : quantityRows) {
        if (word == row.word) return row.quantity;
    }
    return std::nullopt;
}

// Channel n is bit n - 1 of the model's mask, so channel 3 is tested with 4. The bit must be set
// and the channel's name key must match the table's; the null test has to come before strcmp. The
// lowest matching channel wins, and 0 is the "none" that callers test for.
int channelOf(int deviceType, Quantity quantity) {
    const model::Model& row = model::modelOf(deviceType);
    const char* key = rowOf(quantity).nameKey;
    for (int channel = 1; channel <= 5; ++channel) {
        const model::Quantity& q = model::quantityOf(row, channel);
        if ((row.mask & (1 << (channel - 1))) && q.name.key != nullptr && std::strcmp(q.name.key, key) == 0)
            return channel;
    }
    return 0;
}

int decimalsOf(Quantity quantity) {
    return rowOf(quantity).decimals;
}

namespace {

// A logger of the study, else the first model that measures the quantity: the words of the
// language file even before any recording is added.
bool namingChannel(const Study& study, int* deviceType, int* channel) {
    // Returns on the first pass, so the first logger added names the quantity for the whole study.
    for (const Logger& logger : study.loggers) {
        *deviceType = logger.deviceType;
        *channel = logger.channel;
        return true;
    }
    // With no loggers, model numbers are tried from 1 upwards. A false return leaves 0 in *channel
    // and *deviceType untouched, so callers must not use either.
    for (int type = 1; type <= model::modelCount; ++type) {
        if ((*channel = channelOf(type, study.quantity)) != 0) {
            *deviceType = type;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string quantityCaption(Quantity quantity) {
    // An empty study has no logger to name the quantity, which sends namingChannel to its search
    // through the models.
    Study study;
    study.quantity = quantity;
    return quantityCaption(study);
}

std::string quantityCaption(const Study& study) {
    int type = 0, channel = 0;
    if (!namingChannel(study, &type, &channel)) return quantityWord(study.quantity);
    return quantityText(model::modelOf(type), channel);
}

std::string unitText(const Study& study) {
    int type = 0, channel = 0;
    if (!namingChannel(study, &type, &channel)) return std::string();
    return channelUnit(model::modelOf(type), channel, study.imperial);
}

int loggerColour(int index) {
    // The first ten are the familiar distinct ones; after them hues step by the golden angle, in
    // three lightnesses, so that neighbours in the list never look alike.
    static constexpr int first[10] = {0x1F77B4, 0xD62728, 0x2CA02C, 0xFF7F0E, 0x9467BD,
                                      0x8C564B, 0xE377C2, 0x17BECF, 0x7F7F7F, 0xBCBD22};
    if (index >= 0 && index < 10) return first[index];
    // Hue as a position from 0 up to 6 on the colour wheel, one unit per sector of 60 degrees.
    // Index 10 gives 1375.08, which is 295.08 after whole turns and 4.918 here: sector 4. With
    // value 0.65 the channels come to 155, 33 and 166, the colour 0x9B21A6.
    const double hue = std::fmod(index * 137.508, 360.0) / 60.0;
    const double value = index % 3 == 0 ? 0.85 : index % 3 == 1 ? 0.65 : 0.5;
    const double saturation = 0.8;
    const double c = value * saturation;
    const double x = c * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    // Lifts all three channels equally, so that the strongest one equals value and the weakest is
    // value - c.
    const double m = value - c;
    const auto byte = [m](double v) { return static_cast<int>(std::lround((v + m) * 255.0)) & 0xFF; };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

std::string timeText(uint32_t time) {
    std::string date, clock;
    cRtc2Rtc(time, &date, &clock);
    return date + " " + clock;
}

std::string Logger::name() const {
    if (!label.empty()) return label;
    if (!loggerId.empty()) return loggerId;
    // A source such as "archive #3" has no directory part and comes back whole; a path is cut to
    // its last component.
    return std::filesystem::path(source).filename().string();
}

bool readDataFile(const std::string& path, archive::Records* records, std::string* error,
                  int32_t* beyondLimit) {
    if (store.block == nullptr && !allocateStore()) {
        if (error) *error = "no record store";
        return false;
    }
    // Must come after allocateStore, so that there is a block to copy, and before loadDataFile,
    // which overwrites the store. Its destructor runs on the failing return as well as on the good
    // one.
    StoreKeeper keeper;
    if (!loadDataFile(path, error)) return false;
    *records = archive::recordsOfStore();
    // dataFile still describes the file just read; once the keeper goes out of scope it describes
    // the earlier one again. The same holds for the records, which are taken from the store above.
    if (beyondLimit) *beyondLimit = dataFile.recordsBeyondLimit;
    return true;
}

bool commonImperial(const std::vector<archive::Records>& recordings, bool fallback) {
    if (recordings.empty()) return fallback;
    const bool first = imperial(recordings.front().entry.unitCode);
    for (const archive::Records& r : recordings) {
        if (imperial(r.entry.unitCode) != first) return fallback;
    }
    return first;
}

// Every refusal comes before the push_back at the end, so a false return leaves the study as it
// was. The study's quantity and unit system must be settled before the first call, because the
// values are converted and rounded here once and not again.
bool addRecords(Study& study, const archive::Records& records, const std::string& source, int64_t archiveId,
                std::string* error) {
    const auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (static_cast<int>(study.loggers.size()) >= maxLoggers) {
        return fail("a comparison holds at most " + std::to_string(maxLoggers) + " recordings");
    }
    const archive::Entry& e = records.entry;
    const int deviceType = e.recording.deviceType;
    const int channel = channelOf(deviceType, study.quantity);
    if (channel == 0) return fail(std::string("the model records no ") + quantityWord(study.quantity));
    const int bit = 1 << (channel - 1);
    // The quantity's bit must be set in both masks: a model able to measure it is not enough if
    // this recording does not carry it.
    if (!(e.channelMask & bit) || !(e.layoutMask & bit)) {
        return fail(std::string("no ") + quantityWord(study.quantity) + " was recorded");
    }
    const std::vector<double>& stored = records.channels[channel - 1];
    // The shorter of the two lists sets the count, so each index used below is valid in both.
    const std::size_t count = std::min(records.times.size(), stored.size());
    if (count == 0) return fail("no records");

    Logger logger;
    logger.loggerId = e.recording.loggerId;
    logger.modelCode = e.recording.modelCode;
    logger.deviceType = deviceType;
    logger.channel = channel;
    logger.recordedImperial = imperial(e.unitCode);
    logger.interval = std::max<int32_t>(0, e.recording.sampleInterval);
    logger.source = source;
    logger.archiveId = archiveId;
    logger.sha256 = e.recording.fileSha256;
    const model::Model& row = model::modelOf(deviceType);
    const double scale = model::shownScale(row, channel);
    const bool temperature = model::isTemperature(row, channel);
    const int decimals = decimalsOf(study.quantity);
    // Records in time order; a record whose time repeats an earlier one is the same moment again.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // Sorts an index list rather than the records, and only when the times are out of order. The
    // sort is stable: of records with equal times the one stored first stays first, and it is the
    // one the loop below keeps.
    if (!std::is_sorted(records.times.begin(), records.times.begin() + static_cast<std::ptrdiff_t>(count))) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return records.times[a] < records.times[b]; });
    }
    logger.times.reserve(count);
    logger.values.reserve(count);
    for (const std::size_t i : order) {
        // Skipping repeats makes the times strictly ascending. The binary searches, the merge and
        // the row building further down depend on that order.
        if (!logger.times.empty() && logger.times.back() == records.times[i]) continue;
        // Scale first, convert second: the conversion formula expects a value in real degrees, not
        // the stored number.
        const double value =
            converted(stored[i] * scale, temperature, logger.recordedImperial, study.imperial);
        logger.times.push_back(records.times[i]);
        // Rounded here, once, so that the statistics, the cursor reading and the spreadsheet all
        // work from the same number.
        logger.values.push_back(shownValue(value, decimals));
    }
    // Without a stated interval, the gap between the first two kept records stands in: times 100
    // and 160 give 60. With a single record it stays 0, and the logger is then matched only at its
    // exact time.
    if (logger.interval == 0 && logger.times.size() >= 2) {
        logger.interval = static_cast<int32_t>(logger.times[1] - logger.times[0]);
    }
    study.loggers.push_back(std::move(logger));
    return true;
}

// Loggers without records are passed over. Spans 100 to 500 and 300 to 900 give 300 to 500; spans
// 100 to 200 and 300 to 400 give from 300 and to 200, which is marked not valid.
Period overlapOf(const Study& study) {
    Period period;
    bool any = false;
    for (const Logger& logger : study.loggers) {
        if (logger.times.empty()) continue;
        if (!any) {
            period.from = logger.times.front();
            period.to = logger.times.back();
            any = true;
        } else {
            period.from = std::max(period.from, logger.times.front());
            period.to = std::min(period.to, logger.times.back());
        }
    }
    period.valid = any && period.from <= period.to;
    return period;
}

// Finds the first time not before `from` and the first one after `to`, then steps back one for an
// inclusive end: times 10, 20, 30, 40 with the period 15 to 30 give indices 1 to 2. On false the
// outputs are not written, and computeFigures relies on that to keep first at -1.
bool recordsIn(const Logger& logger, const Period& period, int32_t* first, int32_t* last) {
    if (!period.valid || period.from > period.to) return false;
    const auto begin = std::lower_bound(logger.times.begin(), logger.times.end(), period.from);
    const auto end = std::upper_bound(logger.times.begin(), logger.times.end(), period.to);
    if (begin >= end) return false;
    *first = static_cast<int32_t>(begin - logger.times.begin());
    *last = static_cast<int32_t>(end - logger.times.begin()) - 1;
    return true;
}

Reading readingAt(const Logger& logger, double time) {
    Reading reading;
    if (logger.times.empty() || !std::isfinite(time)) return reading;
    const double half = logger.interval / 2.0;
    // Only the two ends of the recording are checked. Inside a gap in the middle the nearest
    // record is still returned, however far away it is.
    if (time < logger.times.front() - half || time > logger.times.back() + half) return reading;
    const auto it = std::lower_bound(logger.times.begin(), logger.times.end(), time,
                                     [](uint32_t t, double v) { return t < v; });
    std::size_t index = static_cast<std::size_t>(it - logger.times.begin());
    // The size test comes first, since times[index] does not exist past the last record. A tie
    // goes to the earlier record: with records at 100 and 160, the time 130 reads the one at 100.
    if (index == logger.times.size() ||
        (index > 0 && time - logger.times[index - 1] <= logger.times[index] - time)) {
        --index;
    }
    reading.valid = true;
    reading.index = static_cast<int32_t>(index);
    reading.time = logger.times[index];
    reading.value = logger.values[index];
    return reading;
}

// Works in three passes: figures per logger with the hot and cold spots, then one merged list of
// all recorded times, then each logger's nearest reading at each of those times. Loggers with no
// records in the period keep first at -1 and are left out of the later passes, yet keep their
// place in the list so that indices match study.loggers.
Figures computeFigures(const Study& study, const Period& period, const ChannelLimits& limits,
                       double activationEnergyKj) {
    Figures figures;
    figures.period = period;
    figures.limits = limits;
    const int decimals = decimalsOf(study.quantity);
    const bool temperature = study.quantity == Quantity::Temperature;
    const std::size_t n = study.loggers.size();
    figures.loggers.resize(n);
    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const Logger& logger = study.loggers[k];
        LoggerFigures& f = figures.loggers[k];
        f.interval = logger.interval;
        // Stays NaN for quantities other than temperature and for a logger without records in the
        // period, so that neither shows as a real 0.
        f.meanKinetic = std::numeric_limits<double>::quiet_NaN();
        if (!recordsIn(logger, period, &f.first, &f.last)) continue;
        total += static_cast<std::size_t>(f.last - f.first + 1);
        // The values are already as shown (addRecords rounds them): taken as they are.
        f.statistics = computeStatistics(logger.values.data(), f.first, f.last, limits);
        f.excursions = findExcursions(logger.values.data(), f.first, f.last, limits);
        if (temperature) {
            f.meanKinetic = meanKineticTemperature(logger.values.data(), f.first, f.last, activationEnergyKj,
                                                   study.imperial);
        }
        const ChannelStatistics& s = f.statistics;
        // A logger with no counted values has no extremes or mean and must not become a hot or
        // cold spot.
        if (s.count == 0) continue;
        // The first logger with values takes the place, and a later one replaces it only when
        // strictly better, so ties stay with the earlier logger. The index test in each call below
        // keeps `of` from being asked for logger -1.
        const auto pick = [&](int& chosen, bool better) {
            if (chosen < 0 || better) chosen = static_cast<int>(k);
        };
        const auto& of = [&](int index) { return figures.loggers[static_cast<size_t>(index)].statistics; };
        pick(figures.hotSpot, figures.hotSpot >= 0 && s.maximum > of(figures.hotSpot).maximum);
        pick(figures.coldSpot, figures.coldSpot >= 0 && s.minimum < of(figures.coldSpot).minimum);
        pick(figures.warmestMean, figures.warmestMean >= 0 && s.mean() > of(figures.warmestMean).mean());
        pick(figures.coolestMean, figures.coolestMean >= 0 && s.mean() < of(figures.coolestMean).mean());
    }

    // Every time any logger recorded in the period is a moment; each logger reads there its nearest
    // record within half its interval, so loggers started a few seconds apart still meet.
    std::vector<uint32_t> times;
    times.reserve(total);
    for (std::size_t k = 0; k < n; ++k) {
        const LoggerFigures& f = figures.loggers[k];
        if (f.first < 0) continue;
        const auto& t = study.loggers[k].times;
        const std::size_t middle = times.size();
        times.insert(times.end(), t.begin() + f.first, t.begin() + f.last + 1);
        // Both parts are already sorted, so merging suffices, and unique then drops the times they
        // share: 100, 160 merged with 100, 163 gives 100, 160, 163.
        std::inplace_merge(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(middle), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
    }
    std::vector<Moment> moments(times.size());
    // Starting from the infinities lets the first finite reading at a moment set both the highest
    // and the lowest.
    std::vector<double> highest(times.size(), -std::numeric_limits<double>::infinity());
    std::vector<double> lowest(times.size(), std::numeric_limits<double>::infinity());
    for (std::size_t m = 0; m < times.size(); ++m) moments[m].time = times[m];
    for (std::size_t k = 0; k < n; ++k) {
        const LoggerFigures& f = figures.loggers[k];
        if (f.first < 0) continue;
        const Logger& logger = study.loggers[k];
        const uint32_t half = static_cast<uint32_t>(logger.interval / 2);
        // Moves only forward. The moments ascend too, so each logger's records are walked once
        // rather than searched again for every moment.
        std::size_t i = static_cast<std::size_t>(f.first);
        const std::size_t last = static_cast<std::size_t>(f.last);
        for (std::size_t m = 0; m < times.size(); ++m) {
            const uint32_t t = times[m];
            // The nearest record: step on while the next one is at least as near.
            while (i < last && logger.times[i + 1] <= t) ++i;
            std::size_t nearest = i;
            // The next record is taken only when strictly nearer: between records at 100 and 160,
            // the moment 130 reads the first and 131 the second. Testing times[i] < t beforehand
            // keeps the unsigned subtraction from wrapping when the logger's first record lies
            // after the moment.
            if (i < last && logger.times[i] < t && logger.times[i + 1] - t < t - logger.times[i])
                nearest = i + 1;
            const uint32_t record = logger.times[nearest];
            // The smaller is taken from the larger, because an unsigned difference the other way
            // round would wrap to a huge distance.
            const uint32_t distance = record > t ? record - t : t - record;
            if (distance > half) continue;
            const double value = logger.values[nearest];
            // A missing value does not count as a reading, so it cannot help a moment reach the
            // two it needs.
            if (std::isnan(value)) continue;
            Moment& moment = moments[m];
            ++moment.readings;
            if (value > highest[m]) {
                highest[m] = value;
                moment.hottest = static_cast<int>(k);
            }
            if (value < lowest[m]) {
                lowest[m] = value;
                moment.coldest = static_cast<int>(k);
            }
        }
    }
    figures.moments.reserve(moments.size());
    for (std::size_t m = 0; m < moments.size(); ++m) {
        Moment& moment = moments[m];
        if (moment.readings < 2) continue;
        // Rounded again, since the difference of two rounded values can fall a hair off the
        // decimal it should show, as 21.3 - 20.1 may miss 1.2.
        moment.spread = shownValue(highest[m] - lowest[m], decimals);
        // The index is that of the kept moments, not m, and is taken before the push_back below,
        // when the size is still the place the moment will get. Of equal spreads the earliest
        // moment wins.
        if (figures.largestSpreadMoment < 0 ||
            moment.spread > figures.moments[static_cast<size_t>(figures.largestSpreadMoment)].spread) {
            figures.largestSpreadMoment = static_cast<int>(figures.moments.size());
        }
        figures.moments.push_back(moment);
    }
    return figures;
}

// Merges the loggers' time lists with one cursor each: every round finds the smallest time still
// waiting, writes its row and moves on the cursors that stood at it. Times must be exactly equal
// to share a row; there is no half-interval matching as in computeFigures, so loggers started 3
// seconds apart get separate rows.
std::string formatCombinedCsv(const Study& study, const Period& period, const std::string& timeTitle,
                              const std::string& unit) {
    const std::size_t n = study.loggers.size();
    const int decimals = decimalsOf(study.quantity);
    // A logger without records in the period keeps -1 and still has its column, with blank cells
    // throughout.
    std::vector<int32_t> at(n, -1), end(n, -1);
    std::size_t total = 0;
    for (std::size_t k = 0; k < n; ++k) {
        int32_t first = 0, last = 0;
        if (!recordsIn(study.loggers[k], period, &first, &last)) continue;
        at[k] = first;
        end[k] = last + 1;
        total += static_cast<std::size_t>(last - first + 1);
    }
    std::string out;
    out.reserve(64 + n * 24 + total * 8);
    out += csvField(timeTitle);
    std::vector<std::string> titles;
    // Two loggers both named "Door" become "Door" and "Door 2", the number going before the unit.
    // Counting continues until the title is free, even if another logger already carries that
    // name.
    for (const Logger& logger : study.loggers) {
        std::string title = withUnit(logger.name(), unit);
        // Two equal titles would be renamed by the reading program; keep them apart here.
        for (int k = 2; std::find(titles.begin(), titles.end(), title) != titles.end(); ++k) {
            title = withUnit(logger.name() + " " + std::to_string(k), unit);
        }
        titles.push_back(title);
        out += ',';
        out += csvField(title);
    }
    out += '\n';
    while (true) {
        // The next time any logger has: one row for every logger that recorded then.
        uint32_t next = std::numeric_limits<uint32_t>::max();
        bool any = false;
        for (std::size_t k = 0; k < n; ++k) {
            if (at[k] < 0 || at[k] >= end[k]) continue;
            next = std::min(next, study.loggers[k].times[static_cast<size_t>(at[k])]);
            any = true;
        }
        // Decided by the flag and not by the value of next, whose starting maximum is itself a
        // possible time.
        if (!any) break;
        out += isoDateTime(next);
        for (std::size_t k = 0; k < n; ++k) {
            // The comma is written before any reason to skip the cell, so every row has the same
            // number of columns.
            out += ',';
            if (at[k] < 0 || at[k] >= end[k]) continue;
            const Logger& logger = study.loggers[k];
            if (logger.times[static_cast<size_t>(at[k])] != next) continue;
            const double value = logger.values[static_cast<size_t>(at[k])];
            if (!std::isnan(value)) appendNumber(out, value, decimals);
            // Moves on even when the value was NaN and the cell left blank. At least one cursor
            // stood at next, so each round makes progress and the loop ends.
            ++at[k];
        }
        out += '\n';
    }
    return out;
}

}  // namespace compare
