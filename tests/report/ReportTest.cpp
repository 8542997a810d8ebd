// The download report: mean kinetic temperature and excursions against values computed
// elsewhere, and the PDF read back as text, in English and German, for records filled directly
// and for a type 7 recording downloaded from the simulated logger.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "../chart/ChartFixture.h"
#include "analysis/ChartStatistics.h"
#include "data/Download.h"
#include "files/DataFile.h"
#include "files/KeptDownloads.h"
#include "platform/Ini.h"
#include "platform/Serial.h"
#include "report/Report.h"
#include "sim/Simulator.h"
#include "tests/support/Languages.h"
#include "tests/support/SimulatedLogger.h"

namespace {

namespace fs = std::filesystem;

// The output of a command, or empty when it fails.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    // Output is taken in pieces of up to 4096 bytes; append is given the count, as the buffer
    // holds no terminating zero and the last piece is mostly shorter.
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The layout option keeps a label and its figure on one line, as they stand on the page, so tests
// can look for whole phrases. Messages of the tool itself land in the same text. The path goes
// between single quotes, so it must hold none.
std::string pdfText(const std::string& path) {
    return run("pdftotext -layout '" + path + "' - 2>&1");
}

// Every key of every section of a shipped language file, as the program would hold them.
void loadLanguage(const std::string& name) {
    ini::IniFile file;
    ASSERT_TRUE(file.readFromFile(std::string(MELTRIX_SOURCE_DIR) + "/lang/" + name));
    clearUiTexts();
    // Sections are flattened: a text is set under its key alone, without the name of its section.
    for (const auto& section : file.sections()) {
        for (const auto& item : section.items) setUiText(item.name, item.value);
    }
}

// With R = 0.008314472 kJ/(mol K), 83.14472 kJ/mol makes dH/R 10000 K. Constant readings must give
// themselves back, since the mean of equal exponentials is that exponential. A mix lies above its
// plain mean, as warm readings weigh more: 20 and 30 give 26.26, not 25, and with the smaller
// energy of 60 only 25.91.
TEST(MeanKineticTemperature, MatchesValuesComputedIndependently) {
    // Expected values: Python, dH/R / -ln(mean(exp(-dH / (R T)))) in kelvin, R = 8.314472.
    struct Case {
        const char* name;
        std::vector<double> values;
        double energy;
        bool fahrenheit;
        double expected;
    };
    // The Fahrenheit rows repeat Celsius ones: 68 and 86 °F are 20 and 30 °C, and 26.2598869 °C x
    // 1.8 + 32 = 79.2677964 °F. So the values must be converted to kelvin and the result back
    // again.
    const Case cases[] = {
        {"constant 25 C", {25, 25, 25, 25}, 83.14472, false, 25.0},
        {"constant -18 C", {-18}, 83.14472, false, -18.0},
        {"constant 77 F", {77, 77}, 83.14472, true, 77.0},
        {"half 20 C, half 30 C", {20, 30}, 83.14472, false, 26.25988691600344},
        {"the same mix in F", {68, 86}, 83.14472, true, 79.2677964488062},
        {"the same mix, 60 kJ/mol", {20, 30}, 60.0, false, 25.907468612340153},
        {"one 2 C, three 8 C", {2, 8, 8, 8}, 83.14472, false, 6.859251947636892},
        {"-20 C and 40 C", {-20, 40}, 83.14472, false, 33.35205078918926},
        {"a gap is skipped", {20, std::nan(""), 30}, 83.14472, false, 26.25988691600344},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range is given by its first and last index, both included, hence size - 1; the
        // single reading of -18 is the range 0 to 0.
        EXPECT_NEAR(meanKineticTemperature(c.values.data(), 0, static_cast<int32_t>(c.values.size()) - 1,
                                           c.energy, c.fahrenheit),
                    c.expected, 1e-9);
    }
    // No reading at all, or an energy of zero, which would be divided by, gives NaN and not a
    // number that could pass for a temperature.
    const double none[] = {std::nan("")};
    EXPECT_TRUE(std::isnan(meanKineticTemperature(none, 0, 0, 83.14472, false)));
    EXPECT_TRUE(std::isnan(meanKineticTemperature(cases[0].values.data(), 0, 3, 0.0, false)));
}

// Zero seconds are dropped after an hour (3600 reads "1h 0min"), while a duration of 0 still shows
// both its parts. The last case is 172800 + 10800 + 240 + 5 = 183845 seconds.
TEST(ReportDuration, ReadsAsDaysHoursMinutesAndSeconds) {
    EXPECT_EQ(durationText(0), "0min 0s");
    EXPECT_EQ(durationText(59), "0min 59s");
    EXPECT_EQ(durationText(3600), "1h 0min");
    EXPECT_EQ(durationText(2 * 86400 + 3 * 3600 + 4 * 60 + 5), "2d 3h 4min 5s");
}

// The helpers fill the global store, which collectReport then reads, so a test fills the records
// first, sets limits on them and collects last. Each test writes its files into one common folder.
class ReportFixture : public ChartFixture {
  protected:
    void SetUp() override {
        ChartFixture::SetUp();
        // The folder lies in the build tree and is not emptied, so files of an earlier run may
        // still be there. A test that depends on a file being absent has to remove it first.
        folder = fs::path(MELTRIX_BINARY_DIR) / "test-data" / "report-files";
        fs::create_directories(folder);
    }

    // Type 7 with channel 3 (the temperature, slot 3) holding `values`, one record a minute from
    // 2018-01-24 12:00:00; the other channels hold steady values.
    static void fillTemperatures(const std::vector<double>& values) {
        // The mask has one bit a channel, channel 1 being the lowest: 0x1F is binary 11111, all
        // five channels of type 7. The steady channels hold ten times their number, so humidity,
        // channel 4, reads 40.
        fillStore(7, 0x1F, static_cast<int32_t>(values.size()), [&](int32_t i, int channel) {
            return channel == 3 ? values[static_cast<size_t>(i)] : channel * 10.0;
        });
        // Times are counted in seconds: 254491200 is 2945 days and 12 hours after 2010-01-01,
        // which is the noon named above. These steps of 60 must agree with the sample interval set
        // below, from which the time beyond a limit is worked out.
        for (size_t i = 0; i < values.size(); ++i)
            store.recordTimes[i] = 254491200u + 60u * static_cast<uint32_t>(i);
        store.recording.sampleInterval = 60;
        store.recording.loggerId = "ROOM12";
        store.recording.modelCode = "40418";
        store.recording.versionTag = "V2.1";
    }

    // The pointer leads into data.channels, so it holds only as long as data lives and its channel
    // list is left alone. A slot that the report does not have gives nullptr.
    static const ReportChannel* channelOfSlot(const ReportData& data, int slot) {
        for (const ReportChannel& c : data.channels) {
            if (c.slot == slot) return &c;
        }
        return nullptr;
    }

    fs::path folder;
};

// An excursion is an unbroken run of records beyond a limit, and a reading equal to the limit is
// not beyond it. In 9 9 5 5 9 with the limits 2 and 8, records 0 to 1 and record 4 are two
// excursions with three records above, that is 180 seconds.
TEST_F(ReportFixture, ExcursionsAndTimeBeyondTheLimitsCountRunsOfRecords) {
    struct Case {
        const char* name;
        std::vector<double> values;
        const char* limits;  // "low high", "-" for none, empty for no limits at all
        int excursions;
        int recordsAbove;
        int recordsBelow;
        int firstExcursion;  // record index, -1 none
        bool passed;
    };
    // In the case with both sides, 5 1 1 5 9 5 1, the runs are records 1 to 2 below, record 4
    // above and record 6 below: three excursions, one record above, three below, the first
    // starting at index 1.
    const Case cases[] = {
        {"runs at the first and the last record", {9, 9, 5, 5, 9}, "2 8", 2, 3, 0, 0, false},
        {"every record beyond: one excursion", {9, 9, 9}, "2 8", 1, 3, 0, 0, false},
        {"limits met exactly", {2, 8, 2, 8}, "2 8", 0, 0, 0, -1, true},
        {"both sides", {5, 1, 1, 5, 9, 5, 1}, "2 8", 3, 1, 3, 1, false},
        {"high limit only", {5, 1, 9}, "- 8", 1, 1, 0, 2, false},
        {"low limit only: a fridge that froze", {5, 1, 5}, "2 -", 1, 0, 1, 1, false},
        {"no limits", {5, 1, 9}, "", 0, 0, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillTemperatures(c.values);
        // Each case types its own limits over those of the case before; the empty text takes them
        // off.
        ASSERT_TRUE(setTypedLimits(3, c.limits));
        const ReportData data = collectReport(RecordsOrigin::Download, "", "", ReportSettings{});
        const ReportChannel* channel = channelOfSlot(data, 3);
        ASSERT_NE(channel, nullptr);
        EXPECT_TRUE(channel->temperature);
        // The text is compared as a string, since comparing the bare pointers would not compare
        // what they point to.
        EXPECT_EQ(channel->hasLimits(), std::string(c.limits) != "");
        const ChannelStatistics& s = channel->statistics;
        // The statistics count excursions for each side apart; the table gives their sum.
        EXPECT_EQ(s.excursionsAbove + s.excursionsBelow, c.excursions);
        EXPECT_EQ(s.recordsAbove, c.recordsAbove);
        EXPECT_EQ(s.recordsBelow, c.recordsBelow);
        // Each record beyond a limit stands for one whole sample interval, so even a lone record
        // counts 60 seconds.
        EXPECT_DOUBLE_EQ(s.secondsAbove(data.interval), c.recordsAbove * 60.0);
        EXPECT_DOUBLE_EQ(s.secondsBelow(data.interval), c.recordsBelow * 60.0);
        EXPECT_EQ(s.firstExcursionIndex, c.firstExcursion);
        EXPECT_EQ(channel->passed(), c.passed);
        // The other channels have no limits.
        EXPECT_FALSE(channelOfSlot(data, 1)->hasLimits());
        EXPECT_FALSE(channelOfSlot(data, 1)->temperature);
    }
}

TEST_F(ReportFixture, TheVerdictFailsWhenAnyChannelWithLimitsFailsWhicheverComesLast) {
    // Temperature (slot 3) and humidity (slot 4) both with limits: one fails, the other passes,
    // in either order; a low limit crossed alone fails as a high one does.
    loadLanguage("english.lng");
    // Humidity comes after temperature in the channel order, so the first row catches a verdict
    // taken from the last channel alone, and the second one taken from the first.
    const struct {
        const char* temperature;
        const char* humidity;
        bool pass;
    } cases[] = {
        {"2 8", "0 100", false},    // temperature below 2 only
        {"0 100", "20 25", false},  // humidity beyond, the last channel with limits
        {"0 100", "0 100", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.temperature) + " / " + c.humidity);
        fillTemperatures({5, 1, 5});  // humidity holds 40 in every record
        ASSERT_TRUE(setTypedLimits(3, c.temperature));
        ASSERT_TRUE(setTypedLimits(4, c.humidity));
        const std::string pdf = (folder / "verdict.pdf").string();
        const ReportSettings settings;
        std::string error;
        ASSERT_TRUE(
            writeReport(collectReport(RecordsOrigin::Download, "", "", settings), settings, pdf, &error))
            << error;
        const std::string text = pdfText(pdf);
        // Both sentences are looked for each time, so a report that prints both verdicts, or
        // neither, fails as well.
        EXPECT_EQ(text.find("PASS: every channel stayed within its limits.") != std::string::npos, c.pass);
        EXPECT_EQ(text.find("FAIL: at least one channel went beyond its limits.") != std::string::npos,
                  !c.pass);
    }
}

TEST_F(ReportFixture, EveryExcursionIsAnEventWithItsStartDurationAndPeakInEnglishAndGerman) {
    // High limit 8: three excursions (12:01-12:03 peak 9.5, 12:06 peak 9.0, 12:08-12:09 peak
    // 11.0); 8.00001 at 12:05 is a downloaded 8.0, on the limit and no excursion.
    const std::vector<double> values = {5, 9, 9.5, 9, 5, 8.00001, 9, 5, 10, 11, 5};
    // An excursion lasts from its first record beyond the limit to the first record back within
    // it: records 1 to 3 lie above 8, record 4 is back, so the line reads 12:01:00 to 12:04:00, 3
    // minutes. The peak has its own time, 12:02:00.
    const struct {
        const char* language;
        std::vector<std::string> expected;
    } cases[] = {
        {"english.lng",
         {"First excursion", "2018-01-24 12:01:00 to 2018-01-24 12:04:00 (3min), peak 9.5 °C",
          "2018-01-24 12:02:00", "Longest excursion", "Furthest beyond its limit",
          "2018-01-24 12:08:00 to 2018-01-24 12:10:00 (2min), peak 11.0 °C", "Appendix: every excursion",
          "2018-01-24 12:06:00", "Review and approval", "Reviewed by", "Approved by", "Signature",
          "Time zone", "Comment", "door left open"}},
        {"deutsch.lng",
         {"Erste Überschreitung", "Längste Überschreitung",
          "2018-01-24 12:01:00 bis 2018-01-24 12:04:00 (3min), Spitze 9.5 °C", "um 2018-01-24 12:02:00",
          "Anhang: alle Überschreitungen", "Prüfung und Freigabe", "Geprüft von", "Freigegeben von",
          "Unterschrift", "Zeitzone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        loadLanguage(c.language);
        fillTemperatures(values);
        ASSERT_TRUE(setTypedLimits(3, "- 8"));
        // Not const, because the comment is put in by hand after collecting.
        ReportData data = collectReport(RecordsOrigin::Download, "", "", ReportSettings{});
        const ReportChannel* channel = channelOfSlot(data, 3);
        ASSERT_NE(channel, nullptr);
        ASSERT_EQ(channel->excursions.size(), 3u);
        // The second excursion starts at record 6. Were 8.00001 at record 5 taken as beyond the
        // limit, it would start at 5.
        EXPECT_EQ(channel->excursions[1].first, 6);
        data.comment = "door left open";
        const std::string pdf = (folder / "events.pdf").string();
        std::string error;
        ASSERT_TRUE(writeReport(data, ReportSettings{}, pdf, &error)) << error;
        std::string text = pdfText(pdf);
        for (const std::string& expected : c.expected)
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        // The time is looked for together with the word that joins a range, because 12:05:00 by
        // itself may rightly stand in the table of records.
        EXPECT_EQ(text.find("12:05:00 to"), std::string::npos) << "a reading on the limit is no excursion";
    }
}

TEST_F(ReportFixture, ThePdfHoldsIdentityStatisticsAndVerdictsInEnglishAndGerman) {
    struct Case {
        const char* language;
        std::vector<std::string> expected;
    };
    // The figures belong to the temperatures 9 5 5 9 with a high limit of 8. Two single records
    // lie above it, which makes 2 excursions and 2 minutes. The trip length runs from the first
    // record to the last, so four records a minute apart make 3 minutes. The mean is 28 / 4 =
    // 7.00, and the kinetic mean lies a little higher, at 7.24.
    const Case cases[] = {
        {"english.lng",
         {"Recording report",
          "Logger identifier",
          "ROOM12",
          "40418 (type 7)",
          "V2.1",
          "Meltrix V",
          "First record",
          "2018-01-24 12:00:00",
          "Last record",
          "2018-01-24 12:03:00",
          "Number of records",
          "Trip length",
          "3min",
          "Metric (°C)",
          "Minimum",
          "5.0 °C",
          "Maximum",
          "9.0 °C",
          "Mean",
          "7.00 °C",
          "Mean kinetic temperature",
          "7.24 °C",
          "activation energy 83.14472 kJ/mol",
          "typed for the chart",
          "High limit",
          "8.0 °C",
          "Excursions",
          "Time above the high limit",
          "2min",
          "First excursion starts",
          "FAIL: 2 excursions beyond the limits.",
          "none set",
          "FAIL: at least one channel",
          "SHA-256",
          "Chart of the whole recording",
          "Page 1 of"}},
        {"deutsch.lng",
         {"Aufzeichnungsbericht", "Logger-Kennung", "ROOM12", "40418 (Typ 7)", "Mittelwert",
          "Mittlere kinetische Temp.", "Aktivierungsenergie 83.14472 kJ/mol", "Oberer Grenzwert",
          "Zeit über oberem Grenzwert", "Erste Überschreitung ab", "NICHT BESTANDEN: 2 Überschreitungen",
          "keine gesetzt", "Diagramm der Aufzeichnung", "Seite 1 von"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        loadLanguage(c.language);
        fillTemperatures({9, 5, 5, 9});
        ASSERT_TRUE(setTypedLimits(3, "- 8"));
        std::string error;
        // The file is saved before the report data is collected, so there is something on disk
        // whose hash the report can print.
        const fs::path csv = folder / "records.csv";
        ASSERT_TRUE(saveDataFile(csv.string(), &error)) << error;
        const std::string pdf = (folder / (std::string(c.language) + ".pdf")).string();
        const ReportSettings settings;
        ASSERT_TRUE(
            writeReport(collectReport(RecordsOrigin::Download, csv.string(), "2026-12-14 10:00:00", settings),
                        settings, pdf, &error))
            << error;
        const std::string text = pdfText(pdf);
        for (const std::string& expected : c.expected)
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        // The file's own hash, as the system's tool computes it.
        const std::string sum = run("sha256sum '" + csv.string() + "'").substr(0, 64);
        // This check has to come first: if the tool is missing, the sum is empty, and looking for
        // an empty text succeeds everywhere.
        ASSERT_EQ(sum.size(), 64u);
        EXPECT_NE(text.find(sum), std::string::npos);
    }
}

// Every shipped language writes the report in its own words, as its file has them (a long one
// may wrap, so spaces and line ends are left out of the comparison).
TEST_F(ReportFixture, EveryShippedLanguageWritesItsOwnReportWords) {
    // Takes its text by value, so the caller's copy stays as it was. The report and the expected
    // words must both go through it to be comparable.
    const auto squeezed = [](std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
        return text;
    };
    for (const char* language : shippedLanguages()) {
        SCOPED_TRACE(language);
        loadLanguage(language);
        // The file is read a second time here to have the expected words straight from it, rather
        // than from the texts the program holds.
        ini::IniFile file;
        ASSERT_TRUE(file.readFromFile(std::string(MELTRIX_SOURCE_DIR) + "/lang/" + language));
        fillTemperatures({9, 5, 5, 9});
        const ReportSettings settings;
        const std::string pdf = (folder / (std::string("words-") + language + ".pdf")).string();
        std::string error;
        ASSERT_TRUE(
            writeReport(collectReport(RecordsOrigin::Download, "", "", settings), settings, pdf, &error))
            << error;
        const std::string text = squeezed(pdfText(pdf));
        // No limits are set in this test, and that is what brings the words of RptNoLimitsAtAll
        // into the report.
        for (const char* key : {"RptTitle", "RptLoggerId", "RptFromDownload", "RptRecordCount", "RptMkt",
                                "RptChart", "RptNoLimitsAtAll"}) {
            // A key missing from a language file ends the test here, before the null pointer is
            // used.
            const std::string* words = file.rawValue("Others", key);
            ASSERT_NE(words, nullptr) << key;
            EXPECT_NE(text.find(squeezed(*words)), std::string::npos) << key << ": " << *words;
        }
    }
}

// Every channel is named and measured in the records' own unit: type 8's probes apart, the
// humidity with its unit, and no temperature in °C from an imperial recording.
TEST_F(ReportFixture, ChannelsAreNamedAndMeasuredFromTheModelRow) {
    loadLanguage("english.lng");
    // Mask 0x07 is channels 1 to 3. The values are 10 to 12, 20 to 22 and 30 to 32, so a figure in
    // the report tells which channel it came from: 32.0 is the highest of the second probe, 22.0
    // the highest of the humidity.
    fillStore(8, 0x07, 3, [](int32_t i, int channel) { return channel * 10.0 + i; });
    store.recording.sampleInterval = 60;
    store.unitCode = 'F';
    const ReportData data = collectReport(RecordsOrigin::File, "", "", ReportSettings{});
    // Fatal, since the loop below indexes three channels.
    ASSERT_EQ(data.channels.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"Temperature 1", "°F"}, {"Humidity", "%RH"}, {"Temperature 2", "°F"}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(data.channels[k].name, expected[k].first);
        EXPECT_EQ(data.channels[k].unit, expected[k].second);
    }
    const std::string pdf = (folder / "probes.pdf").string();
    std::string error;
    ASSERT_TRUE(writeReport(data, ReportSettings{}, pdf, &error)) << error;
    const std::string text = pdfText(pdf);
    for (const char* line : {"Channel: Temperature 2", "32.0 °F", "22.0 %RH", "Temperature 1 (°F)",
                             "Humidity (%RH)", "Temperature 2 (°F)"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // One °C anywhere, be it in a heading, a figure or the chart, means that some place does not
    // follow the unit of the records.
    EXPECT_EQ(text.find("°C"), std::string::npos);
}

TEST_F(ReportFixture, RecordsWithoutAFileAndLimitsMetSayPassAndNoFile) {
    loadLanguage("english.lng");
    // The values 2 and 8 lie exactly on the limits set below, so the pass also shows that a met
    // limit is not crossed.
    fillTemperatures({2, 8, 5});
    // The alarm limits of the logger settings: channel 1 of the dialog is the temperature.
    pendingSettings.alarmMask = 3;
    // The settings hold tenths of a degree: 80 is 8.0 and 20 is 2.0. No limits are typed for the
    // chart in this test, so the report falls back on these and names them as its source.
    pendingSettings.ch1HighAlarm = 80;
    pendingSettings.ch1LowAlarm = 20;
    const std::string pdf = (folder / "nofile.pdf").string();
    std::string error;
    ReportSettings settings;
    // Paper 2 is Letter, the number that readReportSettings gives for that word; pdfinfo names the
    // paper beside the page size.
    settings.paper = 2;
    ASSERT_TRUE(writeReport(collectReport(RecordsOrigin::Live, "", "", settings), settings, pdf, &error))
        << error;
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("none: the records have no file yet"), std::string::npos);
    EXPECT_NE(text.find("none: save the records"), std::string::npos);
    EXPECT_NE(text.find("PASS: every record is within the limits."), std::string::npos);
    EXPECT_NE(text.find("PASS: every channel stayed within its limits."), std::string::npos);
    EXPECT_NE(text.find("live readings"), std::string::npos);
    EXPECT_NE(text.find("alarm limits of the logger settings"), std::string::npos);
    EXPECT_NE(text.find("Low limit"), std::string::npos);
    EXPECT_NE(run("pdfinfo '" + pdf + "'").find("letter"), std::string::npos);
}

TEST_F(ReportFixture, AnUnwritablePathIsRefusedWithAReason) {
    fillTemperatures({5});
    std::string error;
    const ReportSettings settings;
    // The folder of the path does not exist and must not be created on the way: the call returns
    // false and puts its reason into error.
    EXPECT_FALSE(writeReport(collectReport(RecordsOrigin::None, "", "", settings), settings,
                             (folder / "missing-folder" / "r.pdf").string(), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ReportFixture, AWriteThatFailsOnTheWayLeavesTheOldReportWhole) {
    fillTemperatures({2, 8, 5});
    const fs::path kept = folder / "kept";
    // Starts from an empty folder, because the count of entries at the end must see only what this
    // test put there.
    fs::remove_all(kept);
    fs::create_directories(kept);
    const fs::path pdf = kept / "report.pdf";
    // The unnamed stream is closed at the end of the statement, so the old text is on disk before
    // the report is written.
    std::ofstream(pdf) << "the report of yesterday";
    // A file-size limit far below any PDF makes the writes fail half-way, as a full disk would.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write itself fails and writeReport gets to handle the error.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again afterwards.
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const ReportSettings settings;
    // The result is kept and checked further down. The limit holds for the whole process, so it is
    // lifted before any expectation may have to write its message to a file.
    const bool written =
        writeReport(collectReport(RecordsOrigin::None, "", "", settings), settings, pdf.string(), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    std::ifstream in(pdf);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the report of yesterday");
    // One entry means report.pdf alone; the braces make the end iterator.
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), {}), 1) << "a temporary file was left";
}

TEST(ReportSettingsFromLocalIni, ActivationEnergyAndPaperAreTakenWhenUnderstood) {
    struct Case {
        const char* lines;
        double energy;
        int paper;
    };
    // A value that is not understood falls back by itself: a word or a negative number to the
    // default energy, an unknown paper to 0. A decimal comma counts as a point, so 70,5 is 70.5,
    // and the paper names are taken in capitals or small letters.
    const Case cases[] = {
        {"", defaultActivationEnergy, 0},
        {"ReportActivationEnergy = 60\nReportPaper = Letter\n", 60.0, 2},
        {"ReportActivationEnergy = 70,5\nReportPaper = a4\n", 70.5, 1},
        {"ReportActivationEnergy = hot\nReportPaper = tabloid\n", defaultActivationEnergy, 0},
        {"ReportActivationEnergy = -5\n", defaultActivationEnergy, 0},
    };
    const fs::path path = fs::path(MELTRIX_BINARY_DIR) / "test-data" / "report-local.ini";
    fs::create_directories(path.parent_path());
    // The settings are global, so they are copied here and put back after the loop. The loop uses
    // no fatal assertions, which would return before that.
    const LocalSettings saved = local;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Opening the stream empties the file of the case before, and the unnamed stream is closed
        // before readReportSettings runs.
        std::ofstream(path) << "[General]\n" << c.lines;
        local.localIniPath = path.string();
        // Without this, a user file set elsewhere could add its own values to the case.
        local.userIniPath.clear();
        const ReportSettings settings = readReportSettings();
        EXPECT_DOUBLE_EQ(settings.activationEnergy, c.energy);
        EXPECT_EQ(settings.paper, c.paper);
    }
    local = saved;
}

// One chart a quantity, each captioned with its unit: a pressure near 1000 hPa beside a CO2 near
// 20 ppm, and the two probes of type 8 on one chart of their own. The limits and the shaded
// excursions stand on the chart of the limited channel only.
TEST_F(ReportFixture, EachQuantityHasAChartOfItsOwnWithItsLimits) {
    loadLanguage("english.lng");
    fillTemperatures({5, 9, 5});  // type 7: the temperature is channel 3
    ASSERT_TRUE(setTypedLimits(3, "2 8"));
    // prepareReport gives the document as data, without writing a file, so the chart can be
    // checked by its parts instead of by its text.
    ui::PdfDocument document =
        prepareReport(collectReport(RecordsOrigin::Download, "", "", ReportSettings{}), ReportSettings{});
    std::vector<std::string> labels;
    for (const ui::PdfChartPanel& panel : document.chart.panels) {
        labels.push_back(panel.label);
        ASSERT_EQ(panel.curves.size(), 1u);
        EXPECT_EQ(panel.curves[0].values.size(), 3u);
        // Of 5 9 5 with the limits 2 and 8, only the middle record lies beyond: two limit lines
        // and one shaded stretch, on the temperature's chart alone.
        const bool limited = panel.label == "Temperature (°C)";
        EXPECT_EQ(panel.limits.size(), limited ? 2u : 0u) << panel.label;
        EXPECT_EQ(panel.shaded.size(), limited ? 1u : 0u) << panel.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"CO2 (ppm)", "Air velocity (m/s)", "Temperature (°C)",
                                                "Humidity (%RH)", "Air pressure (hPa)"}));
    // The limits are set by slot, and in type 8 slot 3 is the second probe, so they are taken off
    // before the store is filled anew.
    ASSERT_TRUE(setTypedLimits(3, ""));

    fillStore(8, 0x07, 3, [](int32_t i, int channel) { return channel * 10.0 + i; });
    document =
        prepareReport(collectReport(RecordsOrigin::Download, "", "", ReportSettings{}), ReportSettings{});
    // Three channels make two charts, because both probes measure the same quantity. The chart
    // carries the name without a number, and each curve carries its own.
    ASSERT_EQ(document.chart.panels.size(), 2u);
    EXPECT_EQ(document.chart.panels[0].label, "Temperature (°C)");
    ASSERT_EQ(document.chart.panels[0].curves.size(), 2u);
    EXPECT_EQ(document.chart.panels[0].curves[1].name, "Temperature 2 (°C)");
    EXPECT_EQ(document.chart.panels[1].label, "Humidity (%RH)");
}

// A channel left off in the recording holds zeros in the store, which are no readings: the report
// and the statistics panel name it as not recorded and show no figure of it.
TEST_F(ReportFixture, AChannelOffInTheRecordingIsNotRecordedNotZero) {
    loadLanguage("english.lng");
    // Type 7 with the temperature (channel 3) off: the download stores 0.0 there.
    fillStore(7, 0x1B, 3, [](int32_t i, int channel) { return channel == 3 ? 0.0 : channel * 10.0 + i; });
    store.recording.sampleInterval = 60;
    updateMonitorChart();
    const ReportData data = collectReport(RecordsOrigin::Download, "", "", ReportSettings{});
    ASSERT_EQ(data.channels.size(), 4u);
    for (const ReportChannel& c : data.channels) EXPECT_NE(c.name, "Temperature");
    // The channel is left out of the list with figures but still reported by name, so a reader can
    // tell that it was off.
    EXPECT_EQ(data.unrecorded, std::vector<std::string>{"Temperature"});
    const std::string pdf = (folder / "unrecorded.pdf").string();
    std::string error;
    ASSERT_TRUE(writeReport(data, ReportSettings{}, pdf, &error)) << error;
    const std::string text = pdfText(pdf);
    EXPECT_NE(text.find("Channel: Temperature"), std::string::npos);
    EXPECT_NE(text.find("not recorded"), std::string::npos);
    // The unit line "Metric (°C)" rightly holds a °C of its own. It is 12 bytes long, as ° takes
    // two bytes in UTF-8, so the search starts just behind it.
    EXPECT_EQ(text.find("°C", text.find("Metric (°C)") + 12), std::string::npos)
        << "a figure of the temperature";

    std::string panel;
    // The cells are joined with a bar and the rows with a line end, so a name and the cell right
    // after it can be looked for as one piece.
    for (const ui::GridRow& row : statisticsRows()) {
        for (const ui::GridCell& cell : row.cells) panel += cell.text + "|";
        panel += "\n";
    }
    EXPECT_NE(panel.find("Temperature|not recorded|"), std::string::npos) << panel;
    EXPECT_EQ(panel.find("Temperature|3 records"), std::string::npos) << panel;
    EXPECT_NE(panel.find("CO2|3 records"), std::string::npos) << panel;
}

// A full store's report (over 400 pages) is written off the window's thread: a timer of the window
// keeps firing while the progress window shows the pages go by, and Cancel in that window leaves
// no file, no temporary and the report written before as it was.
TEST_F(ReportFixture, TheWindowRunsOnWhileAReportIsWrittenAndCancelLeavesNoFile) {
    loadLanguage("english.lng");
    fillStore(7, 0x1F, maxStoreRecords,
              [](int32_t i, int channel) { return channel * 10.0 + (i % 50) * 0.1; });
    store.recording.sampleInterval = 60;
    const std::string pdf = (folder / "full.pdf").string();
    // Stands in for the user: a file dialog is answered with the fixed path, any other popup with
    // a default answer. It holds pdf by reference.
    ui::SetPopupResponder([&](const ui::PopupRequest& request) {
        ui::PopupAnswer answer;
        if (request.kind == ui::PopupRequest::Kind::FileSelect) {
            answer.result = ui::FILE_SELECT_NEW;
            answer.text = pdf;
        }
        return answer;
    });
    // Counts the files in the folder whose name contains the mark of a temporary one; each match
    // adds 1.
    auto temporaries = [&] {
        int found = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            found += entry.path().filename().string().find(".meltrix-") != std::string::npos;
        }
        return found;
    };
    struct Case {
        const char* name;
        const char* before;  // the file there before; nullptr for none
        bool cancel;
    };
    const Case cases[] = {{"written to its end", nullptr, false},
                          {"cancelled, no file before", nullptr, true},
                          {"cancelled over an older report", "an older report", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case or run left, so that a file found afterwards comes from this
        // case.
        fs::remove(pdf);
        if (c.before != nullptr) std::ofstream(pdf) << c.before;
        int ticks = 0, highestPage = 0;
        bool cancelClicked = false;
        QTimer timer;
        // The timer fires only while the window's thread handles events, so its ticks show that
        // the window stays alive. It also plays the user, finding the progress window and clicking
        // in it.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            QWidget* modal = QApplication::activeModalWidget();
            auto* bar = modal ? modal->findChild<QProgressBar*>(QStringLiteral("progress")) : nullptr;
            // Ticks before the progress window opens or after it has closed are counted but look
            // at nothing.
            if (bar == nullptr) return;
            // highestPage is still 0 on the first tick that sees a page done, and it is raised
            // only below, so the picture is taken once.
            if (highestPage == 0 && bar->value() > 0 && !c.cancel) {
                // A picture of the progress window to look at (build/test-output/report-progress.png).
                fs::create_directories(MELTRIX_BINARY_DIR "/test-output");
                modal->grab().save(MELTRIX_BINARY_DIR "/test-output/report-progress.png");
            }
            highestPage = std::max(highestPage, bar->value());
            // Waits for the first finished page, so the cancel comes in the middle of the writing.
            // The flag keeps later ticks from clicking again while the window is still closing.
            if (c.cancel && bar->value() > 0 && !cancelClicked) {
                cancelClicked = true;
                modal->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            }
        });
        timer.start(5);
        // Emptied for each case, because the last check looks at the newest entry.
        ui::ClearPopupLog();
        // Returns only when the report is finished or cancelled, having run the event loop
        // meanwhile; that is why the checks can follow directly.
        MMenuReportCallBack(app.menuBar, layout::MENU_REPORT, nullptr, app.monitorPanel);
        timer.stop();
        EXPECT_GT(ticks, 10);  // a report written on the window's thread lets none through
        EXPECT_GT(highestPage, 0);
        EXPECT_EQ(cancelClicked, c.cancel);
        EXPECT_EQ(temporaries(), 0);
        if (!c.cancel) {
            // Every page, to the last: its footer counts them all.
            const std::string info = run("pdfinfo '" + pdf + "'");
            const size_t at = info.find("Pages:");
            ASSERT_NE(at, std::string::npos) << info;
            // The number starts after the 6 characters of "Pages:". stoi skips the blanks before
            // it and stops behind it, and to_string gives back the bare digits for the footer
            // text.
            const std::string pages = std::to_string(std::stoi(info.substr(at + 6)));
            EXPECT_GT(std::stoi(pages), 400);
            EXPECT_NE(pdfText(pdf).find("Page " + pages + " of " + pages), std::string::npos);
        } else if (c.before != nullptr) {
            std::ifstream in(pdf);
            // The extra brackets keep this from being read as the declaration of a function.
            const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(kept, c.before);
        } else {
            EXPECT_FALSE(fs::exists(pdf));
        }
        // A cancel is no failure: nothing pops up.
        EXPECT_TRUE(ui::PopupLog().empty() || ui::PopupLog().back().kind != ui::PopupRequest::Kind::Message);
    }
}

// The fixture is a test class already, so just the parameter interface is added to it; GetParam
// then gives the name of the language file.
class ReportLanguage : public ReportFixture, public ::testing::WithParamInterface<const char*> {};

// One recording goes through four states, each with a report of its own: just downloaded, saved by
// the user, opened again, and grown by one record. The order matters, since every step builds on
// the store and the file left by the one before, and each report replaces the last at the same
// path.
TEST_P(ReportLanguage, TheMenuReportsADownloadedType7RecordingWithItsKeptSavedAndOpenedFile) {
    const bool german = std::string(GetParam()) == "deutsch.lng";
    auto says = [german](const char* english, const char* deutsch) {
        return std::string(german ? deutsch : english);
    };
    loadLanguage(GetParam());
    namespace sim = meltrix::sim;
    sim::Config config;
    config.deviceType = 7;
    // Points are counted over all channels: five channels with 500 records each, which the record
    // count below confirms.
    config.points = 5 * 500;
    config.interval = 300;
    config.loggerId = "FRIDGE7";
    sim::Simulator logger(config);
    std::string error;
    ASSERT_TRUE(logger.start(&error)) << error;
    // A fatal failure inside the helper returns only from the helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(testsupport::downloadFromSimulatedLogger(logger));
    testsupport::closeSimulatedLogger(&logger);
    ASSERT_EQ(store.recordCount, 500);
    // The path is used below for the name and the hash that the report has to show, so it must be
    // there.
    ASSERT_FALSE(keptDownloads.lastKeptPath.empty());

    const std::string pdf = (folder / (std::string("download-") + GetParam() + ".pdf")).string();
    ui::SetPopupResponder([&](const ui::PopupRequest& request) {
        ui::PopupAnswer answer;
        if (request.kind == ui::PopupRequest::Kind::FileSelect) {
            answer.result = ui::FILE_SELECT_NEW;
            answer.text = pdf;
        }
        return answer;
    });
    // Removes the file of an earlier run, so its existence afterwards shows that the menu item
    // wrote it.
    fs::remove(pdf);
    // Through the File menu's item, as a click or Ctrl+R does.
    ASSERT_EQ(ui::TriggerMenuItem(app.menuBar, layout::MENU_REPORT), 0);
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = pdfText(pdf);
    for (const std::string& expected :
         {std::string("FRIDGE7"), says("40418 (type 7)", "40418 (Typ 7)"), std::string("V2.1"),
          says("downloaded from the logger", "vom Logger geladen"), says("Downloaded", "Geladen am"),
          says("Number of records", "Anzahl Datensätze"), std::string("500"),
          says("Mean kinetic temperature", "Mittlere kinetische Temp."),
          says("Chart of the whole recording", "Diagramm der Aufzeichnung"),
          says("Temperature (°C)", "Temperatur (°C)"),
          says("No channel has limits", "Kein Kanal hat Grenzwerte")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
    // Long paths wrap: the file's name stands whole.
    EXPECT_NE(text.find(fs::path(keptDownloads.lastKeptPath).filename().string()), std::string::npos);
    EXPECT_NE(text.find(run("sha256sum '" + keptDownloads.lastKeptPath + "'").substr(0, 64)),
              std::string::npos);
    // Every record is in the table: the last one's number and time.
    EXPECT_NE(text.find("2018-01-26 05:35:00"), std::string::npos);

    // Saved under a name of the user's choice, the report describes that file.
    const std::string csv = (folder / (std::string("saved-") + GetParam() + ".csv")).string();
    // Two file dialogs open from here on, one for the data and one for the report, and they are
    // told apart by the file pattern they ask for.
    ui::SetPopupResponder([&](const ui::PopupRequest& request) {
        ui::PopupAnswer answer;
        if (request.kind == ui::PopupRequest::Kind::FileSelect) {
            answer.result = ui::FILE_SELECT_NEW;
            answer.text = request.pattern == "*.csv" ? csv : pdf;
        }
        return answer;
    });
    MMenuSaveCallBack(app.menuBar, layout::MENU_SAVE, nullptr, app.monitorPanel);
    MMenuReportCallBack(app.menuBar, layout::MENU_REPORT, nullptr, app.monitorPanel);
    const std::string saved = pdfText(pdf);
    // A long path wraps at its hyphens, wherever the build folder lies.
    std::string unwrapped = saved;
    std::erase_if(unwrapped, [](char c) { return c == ' ' || c == '\n'; });
    EXPECT_NE(unwrapped.find(fs::path(csv).filename().string()), std::string::npos) << saved;
    EXPECT_NE(saved.find(run("sha256sum '" + csv + "'").substr(0, 64)), std::string::npos);

    // Opened again, the records name the logger their file names, whatever is attached now.
    ASSERT_TRUE(openDataFile(csv));
    EXPECT_EQ(store.recording.loggerId, "FRIDGE7");
    MMenuReportCallBack(app.menuBar, layout::MENU_REPORT, nullptr, app.monitorPanel);
    const std::string opened = pdfText(pdf);
    EXPECT_NE(opened.find(says("opened from a data file", "aus einer Datendatei geöffnet")),
              std::string::npos);
    EXPECT_NE(opened.find("FRIDGE7"), std::string::npos);
    // The search minds capitals, so it is the label of the download time that must be gone: an
    // opened file was not downloaded in this step.
    EXPECT_EQ(opened.find(says("Downloaded", "Geladen am")), std::string::npos);
    EXPECT_NE(opened.find(run("sha256sum '" + csv + "'").substr(0, 64)), std::string::npos);

    // A record that came after the file (a late record, a live reading) is in no file: no hash.
    store.recordTimes[store.recordCount] = store.recordTimes[store.recordCount - 1] + 300;
    ++store.recordCount;
    MMenuReportCallBack(app.menuBar, layout::MENU_REPORT, nullptr, app.monitorPanel);
    const std::string later = pdfText(pdf);
    EXPECT_NE(later.find(
                  says("none: the records have no file yet", "keine: die Datensätze haben noch keine Datei")),
              std::string::npos);
    // The saved file is still on disk unchanged, but it no longer holds all the records, so its
    // hash must not stand in the report.
    EXPECT_EQ(later.find(run("sha256sum '" + csv + "'").substr(0, 64)), std::string::npos);
}

// Each language runs as a test of its own; the parameter is also part of the file names above, so
// the two runs do not overwrite each other's files.
INSTANTIATE_TEST_SUITE_P(EnglishAndGerman, ReportLanguage, ::testing::Values("english.lng", "deutsch.lng"));

}  // namespace
