// Spreadsheet export: columns and rows for every device type, the side file, and the command.

#include <clocale>
#include <regex>
#include <sstream>
#include <vector>

#include "FilesTestSupport.h"
#include "clock/Clock.h"
#include "files/KeptDownloads.h"
#include "files/RecentFiles.h"
#include "files/SpreadsheetExport.h"

namespace filestest {
namespace {

// getline drops the line ends and gives no empty last line after a final one, so a heading and six
// records come back as 7 lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Splits at each comma and keeps empty cells: "a,,b" gives three. Quotes are not understood, so
// titles holding commas must be compared as whole lines instead.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
        out.push_back(line.substr(start, comma - start));
    }
    out.push_back(line.substr(start));
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : "|") + part;
    return out;
}

class ExportTest : public FilesTest {
  protected:
    void SetUp() override {
        FilesTest::SetUp();
        setUiText("Sensor-5", "Air velocity");
        setUiText("Sensor-7", "Pressure\xC2\xA0");  // ends in a no-break space, as shipped
    }

    // The golden records, with record 0 holding values that round without ties.
    void fillExportStore(int type, int32_t count = goldenRecords) {
        fillStore(type, count);
        // The golden 20.95 lies halfway between 20.9 and 21.0 and could go either way; 21.46
        // clearly gives 21.5. These go in after fillStore, which would overwrite them.
        const double first[5] = {21.46, 0.84, 25.31, 45.27, 1.01312};
        const int32_t used = type == 6 ? 0x04 : store.liveChannelMask;
        for (int c = 0; c < 5; ++c) {
            if (used & (1 << c)) store.channelData[c][0] = first[c];
        }
    }
};

struct TypeCase {
    int type;
    const char* titles;    // after the time column, "|" between titles
    const char* firstRow;  // record 0 after its time stamp
};

// Columns follow the logger's order, which need not be the store's: type 5 shows store channel 3
// first, as "Channel 1" with 25. Two sensors of one kind are numbered, as in types 8 and 9. The
// fifth channel's 1.01312 is written as 1013 for type 7 but as 1 for type 10.
const TypeCase typeCases[] = {
    {1, "Temp (°C)", "21.5"},
    {2, "Temp (°C)|Humidity (%RH)", "21.5,0.8"},
    {3, "Temp (°C)|Humidity (%RH)", "21.5,0.8"},
    {4, "Temp (°C)|Humidity (%RH)|CO2 (ppm)", "21.5,0.8,25"},
    {5, "Channel 1|Temp (°C)|Humidity (%RH)", "25,21.5,0.8"},
    {6, "Channel 1", "25"},
    {7, "CO2 (ppm)|Air velocity (m/s)|Temp (°C)|Humidity (%RH)|Pressure (hPa)", "21.46,0.8,25.3,45.3,1013"},
    {8, "Temp 1 (°C)|Humidity (%RH)|Temp 2 (°C)", "21.5,0.8,25.3"},
    {9, "Temp 1 (°C)|Temp 2 (°C)", "21.5,0.8"},
    {10, "CO2 (ppm)|Air velocity (m/s)|Temp (°C)|Humidity (%RH)|Pressure (hPa)", "21.46,0.8,25.3,45.3,1"},
};

// Also leaves the ten exports (CSV and workbook) and what they must hold where the pandas and
// office checks read them.
TEST_F(ExportTest, EveryDeviceTypeGivesOneRowPerRecordAndItsColumns) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 missing";
    const std::string shared = std::string(MELTRIX_BINARY_DIR) + "/test-output/spreadsheets";
    std::filesystem::create_directories(shared);
    std::string manifest = "[\n";
    const std::regex stamp("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d");
    for (const TypeCase& c : typeCases) {
        SCOPED_TRACE("device type " + std::to_string(c.type));
        fillExportStore(c.type);
        const std::string path = shared + "/type" + std::to_string(c.type) + ".csv";
        std::string error;
        ASSERT_TRUE(exportSpreadsheet(path, &error)) << error;
        ASSERT_TRUE(exportSpreadsheetWorkbook(shared + "/type" + std::to_string(c.type) + ".xlsx", &error))
            << error;
        const std::string bytes = readFile(path);
        // The byte order mark, then the text.
        ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        const std::vector<std::string> rows = lines(bytes.substr(3));
        ASSERT_EQ(rows.size(), 1u + goldenRecords);
        const std::vector<std::string> titles = fields(rows[0]);
        EXPECT_EQ(titles[0], "Date and time");
        EXPECT_EQ(joined({titles.begin() + 1, titles.end()}), c.titles);
        EXPECT_EQ(rows[1], "2017-02-27T22:00:00," + std::string(c.firstRow));
        EXPECT_EQ(rows[2].substr(0, 20), "2017-02-28T10:00:10,");
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::vector<std::string> cells = fields(rows[r]);
            ASSERT_EQ(cells.size(), titles.size()) << rows[r];
            EXPECT_TRUE(std::regex_match(cells[0], stamp)) << cells[0];
            for (std::size_t k = 1; k < cells.size(); ++k) {
                EXPECT_TRUE(std::regex_match(cells[k], std::regex("-?\\d+(\\.\\d+)?"))) << cells[k];
            }
        }
        manifest += std::string(c.type > 1 ? ",\n" : "") + "  {\"file\": \"type" + std::to_string(c.type) +
                    ".csv\", \"rows\": " + std::to_string(goldenRecords) +
                    ", \"columns\": [\"Date and time\"";
        for (std::size_t k = 1; k < titles.size(); ++k) manifest += ", \"" + titles[k] + "\"";
        manifest += "], \"first\": \"2017-02-27T22:00:00\", \"deviceType\": " + std::to_string(c.type) + "}";
    }
    std::setlocale(LC_ALL, previous.c_str());
    writeFile(shared + "/expected.json", manifest + "\n]\n");
}

TEST_F(ExportTest, OnlyRecordedChannelsBecomeColumns) {
    struct Case {
        int type;
        int32_t mask;
        const char* titles;
    };
    // Mask bits count the logger's channels in column order: 0x05 sets bits 0 and 2 and gives the
    // first and third titles of type 7. For type 5, 0x02 is the second title, Temp, although its
    // values sit in the store's first channel.
    const Case cases[] = {
        {7, 0x05, "CO2 (ppm)|Temp (°C)"},
        {5, 0x02, "Temp (°C)"},
        {2, 0x01, "Temp (°C)"},
        {2, 0x00, "Temp (°C)"},  // the first channel of these models is always recorded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.titles);
        fillExportStore(c.type);
        store.logChannelMask = c.mask;
        const std::vector<std::string> titles = spreadsheetTitles();
        EXPECT_EQ(joined({titles.begin() + 1, titles.end()}), c.titles);
        const std::vector<std::string> rows = lines(formatSpreadsheet());
        // The rows must leave out the same channels as the heading, or values would stand under
        // the wrong title.
        EXPECT_EQ(fields(rows[1]).size(), titles.size());
    }
}

TEST_F(ExportTest, TitlesFollowUnitAndLanguage) {
    fillExportStore(8);
    store.unitCode = 'F';
    EXPECT_EQ(joined(spreadsheetTitles()), "Date and time|Temp 1 (°F)|Humidity (%RH)|Temp 2 (°F)");

    // Commas and quotes in a title are quoted; a Latin-1 name becomes UTF-8; the unit comes from
    // the model whatever the captions say; equal titles (here from a language that writes the
    // humidity unit as a temperature's) are kept apart.
    setUiText("ExportTime", "Zeit, lokal");
    setUiText("Sensor-1", "T\xE4 \"A\"");
    setUiText("Sensor-1-I", "Temp");
    setUiText("Sensor-2", "T\xE4 \"A\" 1");
    setUiText("Unit-RH", "°F");
    EXPECT_EQ(lines(formatSpreadsheet())[0],
              "\"Zeit, lokal\",\"T\xC3\xA4 \"\"A\"\" 1 (°F)\",\"T\xC3\xA4 \"\"A\"\" 1 (°F) 2\","
              "\"T\xC3\xA4 \"\"A\"\" 2 (°F)\"");
}

TEST_F(ExportTest, EmptyStoreAndUndecodableTimes) {
    fillExportStore(1, 0);
    // No records still give the heading line, so the file keeps its columns.
    EXPECT_EQ(formatSpreadsheet(), "Date and time,Temp (°C)\n");
    fillExportStore(1, 2);
    // One second past the last time that can be turned into a date: the cell stays empty, but the
    // row and its value are kept.
    store.recordTimes[1] = lastDecodableDeviceTime + 1;
    // Rounding to one decimal would leave "-0.0"; the sign must be dropped.
    store.channelData[0][1] = -0.04;
    EXPECT_EQ(formatSpreadsheet(), "Date and time,Temp (°C)\n2017-02-27T22:00:00,21.5\n,0.0\n");
}

TEST_F(ExportTest, SideFileNamesLoggerModelIntervalAndUnit) {
    fillExportStore(5);
    store.recording.modelCode = "403918X";
    store.recording.loggerId = "LAB\"1\"\t\xB5";
    store.unitCode = 'I';
    // A zone without summer time, half an hour off, so that the offset is this one all year.
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone != nullptr ? zone : "";
    ::setenv("TZ", "MTX-01:30", 1);
    ::tzset();
    const std::string meta = formatSpreadsheetMeta("run.csv");
    if (zone != nullptr) {
        ::setenv("TZ", savedZone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    EXPECT_EQ(meta,
              "{\n"
              "  \"dataFile\": \"run.csv\",\n"
              "  \"identifier\": \"LAB\\\"1\\\"\\u0009\xC2\xB5\",\n"
              "  \"model\": \"403918X\",\n"
              "  \"deviceType\": 5,\n"
              "  \"sampleIntervalSeconds\": 43210,\n"
              "  \"unit\": \"imperial\",\n"
              "  \"temperatureUnit\": \"°F\",\n"
              "  \"channels\": [\n"
              "    {\"title\": \"Channel 1\", \"quantity\": \"\", \"unit\": \"\"},\n"
              "    {\"title\": \"Temp (°F)\", \"quantity\": \"Temp\", \"unit\": \"°F\"},\n"
              "    {\"title\": \"Humidity (%RH)\", \"quantity\": \"Humidity\", \"unit\": \"%RH\"}\n"
              "  ],\n"
              "  \"timeZone\": \"+01:30\",\n"
              "  \"firstRecord\": \"2017-02-27T22:00:00+01:30\",\n"
              "  \"lastRecord\": \"2017-03-02T10:00:50+01:30\",\n"
              "  \"records\": 6\n"
              "}\n");
    // A file's records of another type than the attached logger: the catalogue's code.
    store.recording.deviceType = 7;
    EXPECT_NE(formatSpreadsheetMeta("x.csv").find("\"model\": \"40418\","), std::string::npos);

    EXPECT_EQ(spreadsheetMetaPath("/data/run.csv"), "/data/run.meta.json");
    EXPECT_EQ(spreadsheetMetaPath("/data/run.CSV"), "/data/run.meta.json");
    EXPECT_EQ(spreadsheetMetaPath("/data/run"), "/data/run.meta.json");
    EXPECT_EQ(spreadsheetMetaPath("/data.d/.csv"), "/data.d/.csv.meta.json");
}

TEST_F(ExportTest, ExportCommandWritesBothFilesAndKeepsTheReminder) {
    loadMonitorPanel();
    fillExportStore(7);
    app.linkStatus = LINK_DOWNLOAD_DONE;
    const std::string path = dir + "/run.csv";
    chooseFile(path);
    EXPECT_EQ(cExportFileCallBack(0, 0, ui::EVENT_VAL_CHANGED, nullptr, 0, 0), 0);
    EXPECT_TRUE(ui::PopupLog().empty());
    MMenuExportCallBack(0, 0, nullptr, 0);
    ASSERT_EQ(ui::PopupLog().size(), 1u);
    EXPECT_EQ(ui::PopupLog()[0].kind, ui::PopupRequest::Kind::FileSelect);
    EXPECT_EQ(ui::PopupLog()[0].pattern, "*.csv");
    EXPECT_TRUE(ui::PopupLog()[0].saveDialog);
    EXPECT_EQ(readFile(path), spreadsheetFileBytes());
    EXPECT_EQ(readFile(dir + "/run.meta.json"), formatSpreadsheetMeta("run.csv"));
    EXPECT_EQ(messageLine(), "Spreadsheet file saved: " + path);
    // Only the data file can be opened again, so the records still count as unsaved.
    EXPECT_EQ(app.linkStatus, LINK_DOWNLOAD_DONE);

    // The next export starts where this one went, but never in the kept-downloads folder.
    for (const auto& [last, expected] :
         {std::pair<std::string, std::string>{"", dir}, {keptDownloadsFolder(), ui::UserDocumentsDir()}}) {
        if (!last.empty()) {
            dataFile.lastFolder = last;
            resetRecentFilesState();
        }
        ui::ClearPopupLog();
        chooseFile(path);
        MMenuExportCallBack(0, 0, nullptr, 0);
        ASSERT_FALSE(ui::PopupLog().empty());
        EXPECT_EQ(ui::PopupLog()[0].defaultDirectory, expected);
    }

    // A folder that is not there: a pop-up naming the path, nothing written.
    ui::ClearPopupLog();
    chooseFile(dir + "/missing/run.csv");
    MMenuExportCallBack(0, 0, nullptr, 0);
    ASSERT_EQ(countPopups(ui::PopupRequest::Kind::Message), 1);
    EXPECT_EQ(ui::PopupLog().back().title, "Cannot create the spreadsheet file");
    EXPECT_EQ(ui::PopupLog().back().message.rfind(dir + "/missing/run.csv: ", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));

    // No records: said at once, no dialog.
    ui::ClearPopupLog();
    fillExportStore(7, 0);
    MMenuExportCallBack(0, 0, nullptr, 0);
    EXPECT_TRUE(ui::PopupLog().empty());
    EXPECT_EQ(messageLine(), "No records to export: download or open records first.");
}

// The dialog offers both types; a name ending in .xlsx (in any case) gets the workbook, which the
// office check reads cell by cell. A failed write names the path and leaves the old file.
TEST_F(ExportTest, ExportCommandWritesAWorkbookWhenTheNameSaysSo) {
    loadMonitorPanel();
    fillExportStore(2);
    const std::string path = dir + "/run.XLSX";
    chooseFile(path);
    MMenuExportCallBack(0, 0, nullptr, 0);
    ASSERT_FALSE(ui::PopupLog().empty());
    EXPECT_EQ(ui::PopupLog()[0].typeList, "CSV files (*.csv);;Excel workbooks (*.xlsx)");
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04"));  // a zip container, as xlsx is
    EXPECT_NE(bytes.find("xl/worksheets/sheet2.xml"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/run.meta.json"));
    EXPECT_EQ(messageLine(), "Spreadsheet file saved: " + path);

    std::string error;
    EXPECT_FALSE(exportSpreadsheetWorkbook(dir + "/missing/run.xlsx", &error));
    EXPECT_EQ(error.rfind(dir + "/missing/run.xlsx: ", 0), 0u) << error;
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
    for (const auto& [name, workbook] : {std::pair<const char*, bool>{"a.xlsx", true},
                                         {"a.Xlsx", true},
                                         {".xlsx", false},
                                         {"a.xls", false},
                                         {"xlsx", false},
                                         {"a.csv", false}}) {
        EXPECT_EQ(isWorkbookPath(name), workbook) << name;
    }
}

}  // namespace
}  // namespace filestest
