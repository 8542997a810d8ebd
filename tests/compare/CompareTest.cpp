// Many loggers at once: six loggers of two models, half of them in Fahrenheit, written as data
// files by the program's own writer, one of them warmer by 3.0 °C for twenty minutes. The hot
// spot, the spread and its time, and each logger's figures come out the same in the core, in the
// mapping report read back with pdftotext, and from meltrix-cli.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../chart/ChartFixture.h"
#include "app/CompareView.h"
#include "archive/Recordings.h"
#include "clock/Clock.h"
#include "compare/Compare.h"
#include "compare/MappingReport.h"
#include "files/DataFile.h"
#include "platform/CompareWindow.h"
#include "platform/Ini.h"
#include "qcustomplot.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string squeezed(std::string text) {
    // pdftotext -layout pads columns with runs of blanks: one blank is enough to compare.
    std::string out;
    for (const char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

void loadLanguage(const std::string& name) {
    ini::IniFile file;
    ASSERT_TRUE(file.readFromFile(std::string(MELTRIX_SOURCE_DIR) + "/lang/" + name));
    clearUiTexts();
    for (const auto& section : file.sections()) {
        for (const auto& item : section.items) setUiText(item.name, item.value);
    }
}

// 2024-03-01 08:00:00 as device time, and one record a minute from then.
const uint32_t start = static_cast<uint32_t>(bRtc2Days(2024, 3, 1) - 1) * 86400u + 8 * 3600u;
constexpr int records = 120;
constexpr int warmFirst = 40, warmLast = 59;  // logger 3 runs 3.0 °C warmer here
constexpr double warmOffset = 3.0;

struct Planned {
    int deviceType;
    bool imperial;
    const char* id;
    const char* label;
};
// Two models (type 1: temperature only; type 2: temperature and humidity), both unit systems.
const Planned planned[6] = {
    {1, false, "CR-01", "A1 door"}, {2, true, "CR-02", "A2"},  {1, false, "CR-03", "B1"},
    {2, true, "CR-04", "B2 shelf"}, {1, false, "CR-05", "C1"}, {2, true, "CR-06", "C2"},
};

// Logger k's temperature in °C at record i: a slow saw of 5.0 to 5.9, k tenths above logger 0.
double celsiusOf(int k, int i) {
    double value = 5.0 + (i % 10) * 0.1 + 0.1 * k;
    if (k == 3 && i >= warmFirst && i <= warmLast) value += warmOffset;
    return std::round(value * 10.0) / 10.0;
}

class CompareTest : public ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        loadLanguage("english.lng");
        folder = fs::path(MELTRIX_BINARY_DIR) / "test-data" / "compare-files";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int k = 0; k < 6; ++k) files.push_back(writeLogger(k));
    }

    // The records of logger k put in the store and saved by the program's own writer.
    std::string writeLogger(int k) {
        const Planned& p = planned[k];
        fillStore(p.deviceType, p.deviceType == 1 ? 0x01 : 0x03, records, [&](int32_t i, int channel) {
            const double c = celsiusOf(k, i);
            return channel == 1 ? (p.imperial ? c * 1.8 + 32.0 : c) : 40.0 + k;
        });
        for (int i = 0; i < records; ++i) store.recordTimes[i] = start + 60u * static_cast<uint32_t>(i);
        store.unitCode = p.imperial ? 'I' : 'M';
        store.recording.loggerId = p.id;
        store.recording.sampleInterval = 60;
        const std::string path = (folder / (std::string(p.id) + ".csv")).string();
        std::string error;
        EXPECT_TRUE(saveDataFile(path, &error)) << error;
        return path;
    }

    compare::Study loadStudy(compare::Quantity quantity = compare::Quantity::Temperature) {
        std::vector<archive::Records> recordings(6);
        for (int k = 0; k < 6; ++k) {
            std::string error;
            EXPECT_TRUE(compare::readDataFile(files[static_cast<size_t>(k)],
                                              &recordings[static_cast<size_t>(k)], &error))
                << error;
        }
        compare::Study study;
        study.quantity = quantity;
        study.imperial = compare::commonImperial(recordings, false);
        for (int k = 0; k < 6; ++k) {
            std::string error;
            if (compare::addRecords(study, recordings[static_cast<size_t>(k)], files[static_cast<size_t>(k)],
                                    0, &error)) {
                study.loggers.back().label = planned[k].label;
            }
        }
        return study;
    }

    static ChannelLimits limits(double low, double high) {
        ChannelLimits l;
        l.hasLow = l.hasHigh = true;
        l.low = low;
        l.high = high;
        return l;
    }

    fs::path folder;
    std::vector<std::string> files;
};

std::string at(int i) {
    return compare::timeText(start + 60u * static_cast<uint32_t>(i));
}

TEST_F(CompareTest, ReadingTheFilesLeavesTheRecordsInMemoryAsTheyWere) {
    fillStore(7, 0x1F, 3, [](int32_t i, int channel) { return i * 10.0 + channel; });
    store.recording.loggerId = "HELD";
    store.recording.origin = RecordsOrigin::Download;
    const uint64_t revision = store.revision;
    const compare::Study study = loadStudy();
    ASSERT_EQ(study.loggers.size(), 6u);
    EXPECT_EQ(store.recording.deviceType, 7);
    EXPECT_EQ(store.recording.loggerId, "HELD");
    EXPECT_EQ(store.recording.origin, RecordsOrigin::Download);
    EXPECT_EQ(store.recordCount, 3);
    EXPECT_EQ(store.channelData[2][2], 23.0);
    EXPECT_GT(store.revision, revision);  // figures taken while the files passed through are stale
}

TEST_F(CompareTest, FiguresOfSixLoggersInBothUnitSystems) {
    const compare::Study study = loadStudy();
    ASSERT_EQ(study.loggers.size(), 6u);
    EXPECT_FALSE(study.imperial);  // the units differ: the setting's (metric) holds
    EXPECT_EQ(compare::unitText(study), "°C");
    EXPECT_EQ(study.loggers[1].loggerId, "CR-02");
    EXPECT_TRUE(study.loggers[1].recordedImperial);
    EXPECT_EQ(study.loggers[1].channel, 1);
    EXPECT_EQ(study.loggers[1].deviceType, 2);
    EXPECT_EQ(study.loggers[1].sha256.size(), 64u);

    const compare::Period period = compare::overlapOf(study);
    ASSERT_TRUE(period.valid);
    EXPECT_EQ(period.from, start);
    EXPECT_EQ(period.to, start + 60u * (records - 1));
    const compare::Figures f = compare::computeFigures(study, period, limits(2.0, 8.0), 83.14472);

    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const ChannelStatistics& s = f.loggers[static_cast<size_t>(k)].statistics;
        EXPECT_EQ(s.count, records);
        EXPECT_NEAR(s.minimum, 5.0 + 0.1 * k, 1e-9);
        EXPECT_EQ(s.minimumIndex, 0);
        const double warm = k == 3 ? warmOffset : 0.0;
        EXPECT_NEAR(s.maximum, 5.9 + 0.1 * k + warm, 1e-9);
        EXPECT_EQ(s.maximumIndex, k == 3 ? 49 : 9);
        EXPECT_NEAR(s.mean(), 5.45 + 0.1 * k + warm * (warmLast - warmFirst + 1) / records, 1e-9);
        EXPECT_EQ(s.recordsAbove, k == 3 ? 20 : 0);
        EXPECT_EQ(f.loggers[static_cast<size_t>(k)].secondsAbove(), k == 3 ? 1200.0 : 0.0);
        EXPECT_EQ(s.recordsBelow, 0);
        EXPECT_EQ(f.loggers[static_cast<size_t>(k)].passed(), k != 3);
        EXPECT_TRUE(std::isfinite(f.loggers[static_cast<size_t>(k)].meanKinetic));
        EXPECT_GE(f.loggers[static_cast<size_t>(k)].meanKinetic, s.mean());
    }
    ASSERT_EQ(f.loggers[3].excursions.size(), 1u);
    EXPECT_EQ(f.loggers[3].excursions[0].first, warmFirst);
    EXPECT_EQ(f.loggers[3].excursions[0].last, warmLast);

    EXPECT_EQ(f.hotSpot, 3);
    EXPECT_EQ(f.coldSpot, 0);
    EXPECT_EQ(f.warmestMean, 3);
    EXPECT_EQ(f.coolestMean, 0);
    ASSERT_EQ(f.moments.size(), static_cast<size_t>(records));
    // Outside the warm stretch the spread is logger 5 over logger 0; inside it logger 3 leads.
    EXPECT_NEAR(f.moments[10].spread, 0.5, 1e-9);
    EXPECT_EQ(f.moments[10].hottest, 5);
    EXPECT_EQ(f.moments[10].coldest, 0);
    EXPECT_NEAR(f.moments[45].spread, 3.3, 1e-9);
    EXPECT_EQ(f.moments[45].hottest, 3);
    EXPECT_NEAR(f.largestSpread(), 3.3, 1e-9);
    EXPECT_EQ(f.moments[static_cast<size_t>(f.largestSpreadMoment)].time, start + 60u * warmFirst);

    // A stable period the user marks after the warm stretch: no hot spot of the door opening.
    compare::Period stable{start + 60u * 70, start + 60u * 119, true};
    const compare::Figures later = compare::computeFigures(study, stable, limits(2.0, 8.0), 83.14472);
    EXPECT_EQ(later.hotSpot, 5);
    EXPECT_NEAR(later.largestSpread(), 0.5, 1e-9);
    EXPECT_EQ(later.loggers[3].statistics.count, 50);
    EXPECT_TRUE(later.loggers[3].passed());

    // In Fahrenheit the same study gives the same figures in the other unit.
    compare::Study fahrenheit = study;
    fahrenheit.imperial = true;
    fahrenheit.loggers.clear();
    for (int k = 0; k < 6; ++k) {
        archive::Records r;
        std::string error;
        ASSERT_TRUE(compare::readDataFile(files[static_cast<size_t>(k)], &r, &error));
        ASSERT_TRUE(compare::addRecords(fahrenheit, r, files[static_cast<size_t>(k)], 0, &error));
    }
    const compare::Figures ff = compare::computeFigures(fahrenheit, period, ChannelLimits{}, 83.14472);
    EXPECT_EQ(ff.hotSpot, 3);
    EXPECT_NEAR(ff.loggers[3].statistics.maximum, 9.2 * 1.8 + 32.0, 0.051);
    EXPECT_EQ(compare::unitText(fahrenheit), "°F");
}

TEST_F(CompareTest, OnlyLoggersThatMeasureTheQuantityTakePart) {
    const compare::Study study = loadStudy(compare::Quantity::Humidity);
    ASSERT_EQ(study.loggers.size(), 3u);  // the type 2 loggers
    EXPECT_EQ(study.loggers[0].loggerId, "CR-02");
    EXPECT_EQ(study.loggers[0].channel, 2);
    EXPECT_NEAR(study.loggers[2].values[0], 45.0, 1e-9);  // humidity is not converted
    archive::Records r;
    std::string error;
    ASSERT_TRUE(compare::readDataFile(files[0], &r, &error));
    compare::Study humidity;
    humidity.quantity = compare::Quantity::Humidity;
    EXPECT_FALSE(compare::addRecords(humidity, r, files[0], 0, &error));
    EXPECT_NE(error.find("humidity"), std::string::npos);
    EXPECT_FALSE(compare::readDataFile((folder / "missing.csv").string(), &r, &error));
    // Before any recording is added the quantity and unit are named as with one, never by the
    // command line's word.
    EXPECT_EQ(compare::quantityCaption(humidity), compare::quantityCaption(study));
    EXPECT_EQ(compare::unitText(humidity), compare::unitText(study));
    EXPECT_NE(compare::quantityCaption(humidity), compare::quantityWord(compare::Quantity::Humidity));
}

// The cutting for the chart: in every pixel column the lowest and highest value it holds, taken
// from the blocks, must be those of the points themselves, spikes on a column's or the range's
// edge included, with the neighbour outside either end; a zoom far in hands over every point.
TEST(CompareChart, CuttingKeepsEachColumnsLowestAndHighest) {
    std::vector<double> keys, values;
    for (int i = 0; i < 2000; ++i) {
        keys.push_back(1000.0 + 10.0 * i + (i % 3));  // not evenly spaced
        values.push_back(std::round(std::sin(i / 40.0) * 50.0) / 10.0);
    }
    for (const int at : {0, 1, 7, 8, 15, 16, 511, 512, 1023, 1500, 1998, 1999}) values[at] = 100.0 + at;
    for (const int at : {3, 300, 301, 1024, 1777}) values[at] = -100.0 - at;
    for (int at = 1200; at < 1230; ++at) values[at] = std::nan("");  // a gap
    ui::CurveLevels curve;
    curve.assign(keys, values);

    const struct {
        double lower, upper;
        int columns;
    } cases[] = {
        {keys.front(), keys.back(), 37},    // the whole curve
        {keys[1], keys[1998], 50},          // spikes on both edges
        {keys[8] - 0.5, keys[1500], 61},    // edges between points
        {keys[300], keys[1300] + 3.0, 9},   // wide columns, the gap inside
        {keys[500], keys[700], 60},         // few points: all of them
        {keys[2] + 1.0, keys[2] + 2.0, 5},  // no point in the range at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " at " << c.columns);
        std::vector<double> k, v;
        curve.cut(c.lower, c.upper, c.columns, &k, &v);
        ASSERT_EQ(k.size(), v.size());
        EXPECT_TRUE(std::is_sorted(k.begin(), k.end()));
        const double scale = c.columns / (c.upper - c.lower);
        const auto columnOf = [&](double key) {
            return std::min(static_cast<int>(std::floor((key - c.lower) * scale)), c.columns - 1);
        };
        // Column -> lowest, highest; and whether a value is missing there.
        std::map<int, std::pair<double, double>> expected, got;
        std::set<int> gaps;
        const auto add = [](std::map<int, std::pair<double, double>>& m, int column, double value) {
            auto [it, fresh] = m.try_emplace(column, value, value);
            if (!fresh) it->second = {std::min(it->second.first, value), std::max(it->second.second, value)};
        };
        std::size_t inRange = 0, first = keys.size(), last = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] < c.lower || keys[i] > c.upper) continue;
            ++inRange;
            first = std::min(first, i);
            last = i;
            if (std::isnan(values[i]))
                gaps.insert(columnOf(keys[i]));
            else
                add(expected, columnOf(keys[i]), values[i]);
        }
        bool missing = false;
        for (std::size_t j = 0; j < k.size(); ++j) {
            if (std::isnan(v[j])) {
                missing = true;
                continue;
            }
            // Every point handed over is one of the curve's own.
            const auto at = std::lower_bound(keys.begin(), keys.end(), k[j]) - keys.begin();
            ASSERT_LT(at, static_cast<std::ptrdiff_t>(keys.size()));
            EXPECT_EQ(values[static_cast<size_t>(at)], v[j]);
            if (k[j] >= c.lower && k[j] <= c.upper) add(got, columnOf(k[j]), v[j]);
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(missing, !gaps.empty());
        // The neighbours just outside, so the line runs to the edges.
        const std::size_t before =
            inRange > 0 ? first
                        : static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), c.lower) -
                                                   keys.begin());
        ASSERT_FALSE(k.empty());
        if (before > 0) {
            EXPECT_EQ(k.front(), keys[before - 1]);
        }
        const std::size_t after = inRange > 0 ? last + 1 : before;
        if (after < keys.size()) {
            EXPECT_EQ(k.back(), keys[after]);
        }
        // A window of the columns, as a pan draws them: there, the very points of the whole cut.
        const int from = c.columns / 3, to = c.columns * 2 / 3 + 1;
        std::vector<double> wk, wv;
        curve.cut(c.lower, c.upper, c.columns, &wk, &wv, from, to);
        const auto inWindow = [&](const std::vector<double>& ks, const std::vector<double>& vs) {
            std::vector<std::pair<double, double>> kept;
            for (std::size_t j = 0; j < ks.size(); ++j) {
                if (ks[j] < c.lower || ks[j] > c.upper || std::isnan(vs[j])) continue;
                if (columnOf(ks[j]) >= from && columnOf(ks[j]) < to) kept.emplace_back(ks[j], vs[j]);
            }
            return kept;
        };
        EXPECT_EQ(inWindow(wk, wv), inWindow(k, v));
        if (inRange <= static_cast<std::size_t>(c.columns) * 4) {
            EXPECT_EQ(k.size(), inRange + (before > 0) + (after < keys.size()));
        } else {
            // Two points a column at most, a break per gap and the two neighbours.
            EXPECT_LE(k.size(), expected.size() * 2 + gaps.size() + 2);
        }
    }
}

// A pan by whole pixels moves the kept image of the curves and draws only the columns it
// uncovers: what it shows must be what drawing every column anew shows, spike and gap included.
TEST(CompareChart, APanByWholePixelsShowsWhatAFullRedrawShows) {
    ui::ShowCompareWindow(ui::CompareTexts{}, ui::CompareHooks{});
    std::vector<ui::CompareCurve> curves(3);
    for (int c = 0; c < 3; ++c) {
        curves[static_cast<size_t>(c)].colour = 0x1f77b4 + 0x203040 * c;
        for (int i = 0; i < 20000; ++i) {
            curves[static_cast<size_t>(c)].keys.push_back(1.5e9 + 60.0 * i);
            double v = std::sin(i / 300.0 + c) * 5.0 + c;
            if (c == 0 && i == 12345) v = 40.0;                     // one reading far above the rest
            if (c == 1 && i >= 9000 && i < 9400) v = std::nan("");  // a gap
            curves[static_cast<size_t>(c)].values.push_back(v);
        }
    }
    ui::SetCompareCurves(curves, 2, "T", true);
    ui::ZoomCompareChart(0.5);
    auto* plot = static_cast<QWidget*>(ui::CompareWindowWidget())->findChild<QCustomPlot*>();
    ASSERT_NE(plot, nullptr);
    const QRect rect = plot->axisRect()->rect();
    const auto shot = [&] { return plot->grab(rect).toImage().convertToFormat(QImage::Format_RGB32); };
    for (const int pixels : {7, -40, rect.width() / 3, -rect.width() / 2}) {
        SCOPED_TRACE(pixels);
        ui::PanCompareChart(static_cast<double>(pixels) / rect.width());
        const QImage moved = shot();
        ui::SetCompareRowShown(0, false);  // a change of curves draws every column
        ui::SetCompareRowShown(0, true);
        ui::ReplotCompareChart();
        const QImage full = shot();
        ASSERT_EQ(moved.size(), full.size());
        int differ = 0, inked = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                differ += moved.pixel(x, y) != full.pixel(x, y);
                inked += qGray(full.pixel(x, y)) < 200;
            }
        EXPECT_GT(inked, full.width() * 2);  // the curves are there at all
        // A record on a column's very edge may fall to either side of it: a run or two, no more.
        EXPECT_LE(differ, full.height() * 2);
    }
    ui::CloseCompareWindow();
}

TEST(CompareAlignment, CursorAndExportMeetRecordsByTimeAndLeaveGapsBlank) {
    compare::Study study;
    compare::Logger a, b;
    a.label = "a";
    a.interval = b.interval = 60;
    a.times = {0, 60, 120, 180};
    a.values = {1.0, 2.0, 3.0, 4.0};
    b.loggerId = "=B1";  // a spreadsheet must not take it for a formula
    b.times = {120, 180, 240};
    b.values = {7.5, 8.0, 9.0};
    study.loggers = {a, b};
    const compare::Period overlap = compare::overlapOf(study);
    EXPECT_EQ(overlap.from, 120u);
    EXPECT_EQ(overlap.to, 180u);
    EXPECT_FALSE(compare::overlapOf(compare::Study{}).valid);

    // The nearest record, never one outside the logger's records.
    const struct {
        double time;
        bool valid;
        uint32_t record;
    } cursor[] = {{-31, false, 0}, {-30, true, 0},   {29, true, 0},    {31, true, 60},
                  {90, true, 60},  {180, true, 180}, {210, true, 180}, {211, false, 0}};
    for (const auto& c : cursor) {
        SCOPED_TRACE(c.time);
        const compare::Reading r = compare::readingAt(a, c.time);
        EXPECT_EQ(r.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(r.time, c.record);
        }
    }

    const compare::Period all{0, 240, true};
    EXPECT_EQ(compare::formatCombinedCsv(study, all, "Time", "°C"),
              "Time,a (°C),'=B1 (°C)\n"
              "2010-01-01T00:00:00,1.0,\n"
              "2010-01-01T00:01:00,2.0,\n"
              "2010-01-01T00:02:00,3.0,7.5\n"
              "2010-01-01T00:03:00,4.0,8.0\n"
              "2010-01-01T00:04:00,,9.0\n");
    const compare::Figures f = compare::computeFigures(study, all, ChannelLimits{}, 83.14472);
    ASSERT_EQ(f.moments.size(), 2u);  // two loggers read at 120 and 180 only
    EXPECT_NEAR(f.moments[0].spread, 4.5, 1e-9);
    EXPECT_EQ(f.moments[0].hottest, 1);
}

TEST_F(CompareTest, TheMappingReportSaysWhatTheCoreComputedInEnglishAndGerman) {
    const compare::Study study = loadStudy();
    const compare::Figures f =
        compare::computeFigures(study, compare::overlapOf(study), limits(2.0, 8.0), 83.14472);
    compare::MappingInfo info;
    info.studyName = "Cold room 4, door test";
    info.activationEnergy = 83.14472;
    for (const char* language : {"english.lng", "deutsch.lng"}) {
        SCOPED_TRACE(language);
        loadLanguage(language);
        const std::string pdf = (folder / (std::string("mapping-") + language + ".pdf")).string();
        std::string error;
        ASSERT_TRUE(compare::writeMappingReport(study, f, info, pdf, &error)) << error;
        const std::string text = squeezed(run("pdftotext -layout '" + pdf + "' -"));
        const bool english = std::string(language) == "english.lng";
        const std::string hot = english ? "Hot spot (highest maximum)" : "Wärmste Stelle (Max.)";
        const std::string cold = english ? "Cold spot (lowest minimum)" : "Kälteste Stelle (Min.)";
        const std::string spread = english ? "Largest spread" : "Größte Spreizung";
        const std::string word = english ? " at " : " am ";
        EXPECT_NE(text.find(hot + " B2 shelf: 9.2 °C" + word + at(49)), std::string::npos) << text;
        EXPECT_NE(text.find(cold + " A1 door: 5.0 °C" + word + at(0)), std::string::npos);
        EXPECT_NE(text.find(spread + " 3.3 °C" + word + at(warmFirst) + " (B2 shelf - A1 door)"),
                  std::string::npos);
        EXPECT_NE(text.find(english ? "FAIL (limit > 8.0 °C): loggers beyond it: 1."
                                    : "NICHT BESTANDEN (Grenze > 8.0 °C): Logger darüber hinaus: 1."),
                  std::string::npos);
        EXPECT_NE(text.find(english ? "PASS (limit < 2.0 °C): no logger went beyond it."
                                    : "BESTANDEN (Grenze < 2.0 °C): kein Logger darüber hinaus."),
                  std::string::npos);
        EXPECT_NE(text.find("Cold room 4, door test"), std::string::npos);
        // Every logger with its identifier, model and the hash of its file.
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NE(text.find(planned[k].id), std::string::npos);
            EXPECT_NE(text.find(study.loggers[static_cast<size_t>(k)].sha256), std::string::npos);
        }
        EXPECT_NE(text.find("40236 (" + std::string(english ? "type" : "Typ")), std::string::npos);
        // The per-logger table: the warm logger's row, and its excursion as an event.
        EXPECT_NE(text.find("4 B2 shelf 5.3 9.2 6.25 6.34 20min 0min 0s"), std::string::npos);
        EXPECT_NE(text.find("4. " + std::string(english ? "Position" : "Position") + " B2 shelf"),
                  std::string::npos);
        EXPECT_NE(text.find(std::string(english ? "Maximum" : "Maximum") + " 9.2 °C" + word + at(49)),
                  std::string::npos);
        EXPECT_NE(text.find("B2 shelf > 8.0 °C " + at(warmFirst) + " 20min 9.2 °C " + at(49)),
                  std::string::npos);
        EXPECT_NE(text.find(english ? "Approved by" : "Freigegeben"), std::string::npos);
    }
}

TEST_F(CompareTest, TheCommandLineWritesTheReportAndTheTable) {
    std::string args;
    for (const std::string& file : files) args += " '" + file + "'";
    const std::string cli = std::string(MELTRIX_BINARY_DIR) + "/meltrix-cli compare" + args +
                            " --labels 'A1 door,A2,B1,B2 shelf,C1,C2' --low 2 --high 8";
    int status = -1;
    const std::string pdf = (folder / "cli.pdf").string();
    const std::string out = run(cli + " -o '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("Hot spot:        B2 shelf  9.2 °C at " + at(49)), std::string::npos) << out;
    EXPECT_NE(out.find("Cold spot:       A1 door  5.0 °C at " + at(0)), std::string::npos);
    EXPECT_NE(out.find("Largest spread:  3.3 °C at " + at(warmFirst) + " (B2 shelf - A1 door)"),
              std::string::npos);
    EXPECT_NE(
        out.find("B2 shelf: min 5.3 °C at " + at(0) + ", max 9.2 °C at " + at(49) + ", mean 6.25, MKT "),
        std::string::npos);
    EXPECT_NE(out.find(", above 20min, below 0min 0s, FAIL"), std::string::npos);
    const std::string text = squeezed(run("pdftotext -layout '" + pdf + "' -"));
    EXPECT_NE(text.find("Hot spot (highest maximum) B2 shelf: 9.2 °C at " + at(49)), std::string::npos);

    // The table: a time column and one column per logger, labels in the header.
    const std::string csv = (folder / "cli.csv").string();
    run(cli + " --from '2024-03-01 08:40' --to '2024-03-01 08:41' -o '" + csv + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    std::ifstream in(csv);
    std::stringstream table;
    table << in.rdbuf();
    EXPECT_EQ(table.str(),
              "Date and time,A1 door (°C),A2 (°C),B1 (°C),B2 shelf (°C),C1 (°C),C2 (°C)\n"
              "2024-03-01T08:40:00,5.0,5.1,5.2,8.3,5.4,5.5\n"
              "2024-03-01T08:41:00,5.1,5.2,5.3,8.4,5.5,5.6\n");

    // Archived recordings take part by their numbers, beside files.
    // An archive of this test's own, so that earlier runs leave nothing in it.
    const std::string bin = "XDG_DATA_HOME='" + (folder / "archive").string() + "' " +
                            std::string(MELTRIX_BINARY_DIR) + "/meltrix-cli ";
    run(bin + "archive import '" + files[3] + "' '" + files[4] + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> ids;
    std::istringstream listed(run(bin + "archive list --logger CR-04") +
                              run(bin + "archive list --logger CR-05"));
    for (std::string line; std::getline(listed, line);) {
        std::istringstream fields(line);
        std::string id, logger;
        fields >> id >> logger;
        if (logger == "CR-04" || logger == "CR-05") ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 2u);
    const std::string archived = (folder / "archived.csv").string();
    run(bin + "compare '" + files[0] + "' --archive " + ids[0] + " " + ids[1] +
            " --from '2024-03-01 08:40' --to '2024-03-01 08:40' -o '" + archived + "' 2>&1",
        &status);
    EXPECT_EQ(status, 0);
    std::ifstream archivedIn(archived);
    std::stringstream archivedTable;
    archivedTable << archivedIn.rdbuf();
    EXPECT_EQ(archivedTable.str(),
              "Date and time,CR-01 (°C),CR-04 (°C),CR-05 (°C)\n2024-03-01T08:40:00,5.0,8.3,5.4\n");

    // Usage errors and unreadable files end with their codes and write nothing.
    const struct {
        std::string arguments;
        int status;
    } failures[] = {
        {"compare -o x.csv", 2},
        {"compare" + args + " --quantity heat -o x.csv", 2},
        {"compare" + args + " -o x.txt", 2},
        {"compare" + args + " --labels a,b,c,d,e,f,g -o x.csv", 2},
        {"compare" + args + " --from 2024-03-02 --to 2024-03-01 -o x.csv", 2},
        {"compare '" + (folder / "missing.csv").string() + "' -o '" + (folder / "never.csv").string() + "'",
         9},
        {"compare '" + files[0] + "' --quantity humidity -o '" + (folder / "never.csv").string() + "'", 1},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.arguments);
        run(std::string(MELTRIX_BINARY_DIR) + "/meltrix-cli " + c.arguments + " 2>/dev/null", &status);
        EXPECT_EQ(status, c.status);
    }
    EXPECT_FALSE(fs::exists(folder / "never.csv"));
}

TEST_F(CompareTest, TheWindowOverlaysTheLoggersAndReadsEveryOneAtTheCursor) {
    constexpr double epoch = 1262304000.0;  // the chart's keys count from 1970
    for (const char* language : {"english.lng", "deutsch.lng"}) {
        SCOPED_TRACE(language);
        loadLanguage(language);
        resetCompareViewState();
        fillStore(7, 0x1F, 3, [](int32_t i, int channel) { return i * 10.0 + channel; });
        store.recording.loggerId = "HELD";
        MMenuCompareCallBack(0, 0, nullptr, 0);
        ASSERT_TRUE(ui::CompareWindowShown());
        EXPECT_EQ(ui::CompareRows(), 0);
        ASSERT_TRUE(compareAddFiles(files));
        EXPECT_EQ(store.recording.loggerId, "HELD");  // the main window's records stay
        ASSERT_EQ(ui::CompareRows(), 6);
        for (int k = 0; k < 6; ++k) ui::EditCompareLabel(k, planned[k].label);
        EXPECT_EQ(ui::CompareCell(3, 1), "B2 shelf");
        EXPECT_EQ(ui::CompareCell(3, 2), "CR-04  40236");
        EXPECT_EQ(compareView.study.loggers[3].name(), "B2 shelf");
        EXPECT_EQ(compareView.figures.hotSpot, 3);

        // The cursor reads every logger's nearest record, with its time; none outside the records.
        ui::MoveCompareCursor(start + 60.0 * 45 + 20 + epoch);
        EXPECT_EQ(ui::CompareCell(3, 3), "8.8 °C");
        EXPECT_EQ(ui::CompareCell(3, 4), at(45));
        EXPECT_EQ(ui::CompareCell(1, 3), "5.6 °C");  // recorded in °F, read in °C
        ui::MoveCompareCursor(start - 3600.0 + epoch);
        EXPECT_EQ(ui::CompareCell(0, 3), "");

        // Curves off and on, pan and zoom, a stable period marked on the view, limits typed.
        ui::SetCompareRowShown(2, false);
        EXPECT_EQ(ui::CompareCell(2, 0), "off");
        EXPECT_FALSE(compareView.shown[2]);
        double from = 0, to = 0, from2 = 0, to2 = 0;
        ui::CompareVisibleRange(&from, &to);
        EXPECT_LE(from, start + epoch);
        EXPECT_GE(to, start + 60.0 * (records - 1) + epoch);
        ui::ZoomCompareChart(0.25);
        ui::PanCompareChart(0.5);
        ui::CompareVisibleRange(&from2, &to2);
        EXPECT_NEAR(to2 - from2, (to - from) * 0.25, 1.0);
        EXPECT_GT(from2, from);
        ui::PressCompareButton(ui::COMPARE_MARK_STABLE);
        EXPECT_TRUE(compareView.stable);
        EXPECT_GE(comparePeriod().from, static_cast<uint32_t>(from2 - epoch));
        ui::PressCompareButton(ui::COMPARE_WHOLE_OVERLAP);
        EXPECT_FALSE(compareView.stable);
        ui::TypeCompareLimits("2", "8,0");  // a decimal comma as typed in German
        EXPECT_TRUE(compareView.limits.hasHigh);
        EXPECT_EQ(compareView.limits.high, 8.0);
        EXPECT_FALSE(compareView.figures.loggers[3].passed());
        ui::TypeCompareLimits("2", "eight");
        EXPECT_EQ(compareView.limits.high, 8.0);  // refused: the limits in force stay

        const std::string shot = (folder / (std::string("compare-window-") + language + ".png")).string();
        auto* widget = static_cast<QWidget*>(ui::CompareWindowWidget());
        ui::ZoomCompareChart(4.0);
        ui::MoveCompareCursor(start + 60.0 * 45 + epoch);
        widget->grab().save(QString::fromStdString(shot));

        // Another quantity takes the loggers that have it; removing one keeps the others.
        ui::ChooseCompareQuantity(1);
        EXPECT_EQ(ui::CompareRows(), 3);
        ui::ChooseCompareQuantity(0);
        ui::SelectCompareRow(0);
        ui::PressCompareButton(ui::COMPARE_REMOVE);
        ASSERT_EQ(ui::CompareRows(), 5);
        EXPECT_EQ(ui::CompareCell(0, 1), "A2");
        ui::CloseCompareWindow();
    }
}

}  // namespace
