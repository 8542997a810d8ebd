// The archive at a lab's size: 2,000 recordings of 10,000 values each (20 million values), on
// SQLite and, when scripts/bench.sh runs it under with-postgresql.sh, on a PostgreSQL server.
// Listing and filtering as the archive window does, opening a full recording into the store,
// stitching one logger's year, and importing 1,000 data files.

#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/Recordings.h"
#include "bench/BenchSupport.h"
#include "clock/Clock.h"
#include "data/Hooks.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "model/Models.h"

namespace {

namespace fs = std::filesystem;

// These 2,000 come from the ROOM loggers alone; prepare adds 52 weekly downloads of COLD3 and one
// FULL5 recording to the same archive.
constexpr int recordings = 2000;
constexpr int recordsEach = 5000;  // two channels: 10,000 values
constexpr int importFiles = 1000;

// Midnight of a date in seconds. Taking 1 off makes the day that bRtc2Days numbers 1 begin at
// second 0, and the cast before the multiplication keeps the product in unsigned 32-bit
// arithmetic.
uint32_t dayStart(int year, int month, int day) {
    return static_cast<uint32_t>(bRtc2Days(year, month, day) - 1) * 86400u;
}

// Builds a recording in memory as if downloaded, with every channel of the model logged. The
// interval is in seconds: 5,000 records at 60 span 300,000 seconds, or 3 days 11 hours 20 minutes.
archive::Records makeRecords(int deviceType, const std::string& logger, uint32_t start, int count,
                             int interval) {
    archive::Records r;
    archive::Entry& e = r.entry;
    e.recording.deviceType = static_cast<uint8_t>(deviceType);
    e.recording.loggerId = logger;
    e.recording.sampleInterval = interval;
    e.recording.startTime = start;
    e.recording.origin = RecordsOrigin::Download;
    e.layoutMask = model::modelOf(deviceType).mask;
    e.channelMask = e.layoutMask;
    e.recordCount = count;
    for (int i = 0; i < count; ++i) r.times.push_back(start + static_cast<uint32_t>(i * interval));
    for (int c = 0; c < 5; ++c) {
        // A channel the model lacks keeps an empty vector; the others get exactly one value for
        // each time.
        if (!(e.layoutMask & (1 << c))) continue;
        // The value depends on the time and channel, not on the record's index, so two recordings
        // that cover the same minute hold the same value there and overlapping downloads agree.
        // Channel 0 runs from 20.0 up to 41.0 (remainder 210) and then starts again.
        for (uint32_t t : r.times)
            r.channels[c].push_back(20.0 + 0.1 * static_cast<double>((t / 60) % 211) + c);
    }
    return r;
}

bool server(const std::string& db) {
    return db == "postgresql";
}

// With ready false and error empty the archive has not been built yet. A filled error is kept, so
// later benchmarks report it instead of trying the build again.
struct Prepared {
    bool ready = false;
    std::string error;
    int64_t fullId = 0;
    archive::Config config;
};

// The archive of that database is the one in use: the import benchmarks switch to fresh ones.
void use(const archive::Config& config) {
    // Switching is skipped when the right archive is already in use. The path is compared for the
    // server too, because importThousand sets another localPath there as well.
    const archive::Config& now = archive::archiveState.config;
    if (!archive::archiveState.configured || now.driver != config.driver ||
        now.localPath != config.localPath) {
        archive::useConfig(config);
    }
}

// The archive of each database, built once: 20 loggers with 100 downloads each over 2025, one
// full five-channel recording, and the logger whose year is stitched (a download a week, each
// overlapping the one before by a day).
Prepared prepare(const std::string& db) {
    // Static, so the build is paid for once per process although each benchmark calls prepare, and
    // the library may run a benchmark function several times.
    static Prepared sqlite, postgresql;
    Prepared& p = server(db) ? postgresql : sqlite;
    // An import benchmark may have left another archive in use, so a prepared one is selected
    // again before it is handed out.
    if (p.ready) use(p.config);
    if (p.ready || !p.error.empty()) return p;
    if (server(db) && std::getenv("MELTRIX_BENCH_POSTGRESQL") == nullptr) {
        p.error = "PostgreSQL figures need scripts/bench.sh (it starts a server)";
        return p;
    }
    archive::Config config;
    config.localPath = bench::scratchDir() + "/archive-" + db + ".sqlite";
    std::error_code ignored;
    // Starts from an empty SQLite file, since one left by an earlier run would add to the counts;
    // the error code keeps a failed removal from throwing.
    fs::remove(config.localPath, ignored);
    if (server(db)) config.driver = "QPSQL";
    archive::useConfig(config);
    p.config = config;
    const uint32_t year = dayStart(2025, 1, 1);
    for (int i = 0; i < recordings; ++i) {
        const std::string logger = "ROOM" + std::to_string(i % 20);
        // i % 20 picks the logger and i / 20 its round, each round starting three days later: i =
        // 47 is ROOM7, round 2, six days into the year. A recording lasts 5,000 minutes and the
        // next starts after 4,320, so neighbours overlap by 680 records.
        const uint32_t start = year + static_cast<uint32_t>(i / 20) * 3 * 86400u;
        const archive::AddResult r = archive::add(makeRecords(2, logger, start, recordsEach, 60));
        if (r.outcome == archive::AddOutcome::Failed) {
            p.error = r.error;
            return p;
        }
    }
    for (int week = 0; week < 52; ++week) {
        const uint32_t start = year + static_cast<uint32_t>(week) * 7 * 86400u;
        // 768 records each, the last 96 of which the next download repeats. Week 51 starts on day
        // 357 and runs 8 days, so the downloads cover all 365 days.
        archive::add(makeRecords(2, "COLD3", start, 8 * 24 * 4, 900));  // 8 days at 15 minutes
    }
    // As long as the store can hold, because openFull checks that maxStoreRecords records arrive.
    // ready is set only after this last step, so an early return above never leaves a half-built
    // archive marked as ready.
    const archive::AddResult full = archive::add(makeRecords(7, "FULL5", year, maxStoreRecords, 60));
    p.fullId = full.id;
    p.ready = full.outcome != archive::AddOutcome::Failed;
    if (!p.ready) p.error = full.error;
    return p;
}

// Reports how much disk the archive takes per million values. It stays silent when the listing
// fails or there are no values, which also avoids dividing by zero.
void sizeNote(const std::string& db) {
    int64_t values = 0;
    std::vector<archive::Entry> entries;
    std::string error;
    if (!archive::list({}, &entries, &error)) return;
    for (const archive::Entry& e : entries) {
        int channels = 0;
        // Counts the set bits among the five channels: a two-channel mask gives 2, so 5,000
        // records count as 10,000 values.
        for (int c = 0; c < 5; ++c) channels += (e.layoutMask >> c) & 1;
        values += static_cast<int64_t>(e.recordCount) * channels;
    }
    double bytes = 0;
    if (server(db)) {
        // Looks up the connection by name; false means it is not opened here. If the query fails,
        // bytes stays 0.
        QSqlDatabase connection = QSqlDatabase::database("meltrix-archive-server", false);
        QSqlQuery query(connection);
        if (query.exec("SELECT pg_database_size(current_database())") && query.next()) {
            bytes = query.value(0).toDouble();
        }
    } else {
        std::error_code ignored;
        const std::string path = bench::scratchDir() + "/archive-" + db + ".sqlite";
        // In write-ahead mode SQLite keeps committed pages in the -wal file until a checkpoint, so
        // the main file alone would understate the size.
        bytes = static_cast<double>(fs::file_size(path, ignored) + fs::file_size(path + "-wal", ignored));
    }
    if (values > 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "archive on %s: %zu recordings, %.1f million values, %.1f MiB per million values",
                      db.c_str(), entries.size(), static_cast<double>(values) / 1e6,
                      bytes / 1048576.0 / (static_cast<double>(values) / 1e6));
        bench::reportNote(text);
    }
}

void listAll(benchmark::State& state, const std::string& db) {
    const Prepared p = prepare(db);
    if (!p.ready) return state.SkipWithError(p.error.c_str());
    std::vector<archive::Entry> entries;
    std::string error;
    for (auto _ : state) {
        if (!archive::list({}, &entries, &error)) state.SkipWithError(error.c_str());
    }
    // After the loop, so its own listing and size query are not part of the measured time.
    sizeNote(db);
}

void filter(benchmark::State& state, const std::string& db) {
    const Prepared p = prepare(db);
    if (!p.ready) return state.SkipWithError(p.error.c_str());
    archive::Filter f;
    // ROOM7 has 100 of the recordings, and the range spans 184 days of the year.
    f.loggerId = "ROOM7";
    f.since = dayStart(2025, 3, 1);
    f.until = dayStart(2025, 9, 1);
    std::vector<archive::Entry> entries;
    std::string error;
    for (auto _ : state) {
        if (!archive::list(f, &entries, &error)) state.SkipWithError(error.c_str());
    }
}

// As the window's Open: read it, put it in the store, hand the curves to the chart.
void openFull(benchmark::State& state, const std::string& db) {
    const Prepared p = prepare(db);
    if (!p.ready) return state.SkipWithError(p.error.c_str());
    archive::Records records;
    std::string error;
    for (auto _ : state) {
        if (!archive::load(p.fullId, &records, &error)) state.SkipWithError(error.c_str());
        archive::putInStore(records);
    }
    // Makes sure the figure stands for a full-size recording; a shortened load would look faster
    // than it is.
    if (store.recordCount != maxStoreRecords) state.SkipWithError("the recording did not open whole");
}

void stitchYear(benchmark::State& state, const std::string& db) {
    const Prepared p = prepare(db);
    if (!p.ready) return state.SkipWithError(p.error.c_str());
    archive::Records history;
    std::string error;
    for (auto _ : state) {
        // The end is the last second of 2025. The 52 downloads hold 39,936 records, 4,896 of them
        // repeats, which leaves 35,040 distinct times, one for every quarter of an hour of the
        // year.
        if (!archive::stitchHistory("COLD3", dayStart(2025, 1, 1), dayStart(2026, 1, 1) - 1, &history,
                                    &error)) {
            state.SkipWithError(error.c_str());
        }
    }
}

// 1,000 data files of a day each, imported into an empty archive every time.
void importThousand(benchmark::State& state, const std::string& db) {
    // Checked here as well, because this benchmark needs empty archives and does not go through
    // prepare.
    if (server(db) && std::getenv("MELTRIX_BENCH_POSTGRESQL") == nullptr) {
        return state.SkipWithError("PostgreSQL figures need scripts/bench.sh (it starts a server)");
    }
    const std::string folder = bench::scratchDir() + "/import";
    std::error_code ignored;
    // 999.csv is written last, so finding it means the whole set is there from an earlier run and
    // can be used again.
    if (!fs::exists(folder + "/999.csv")) {
        fs::create_directories(folder);
        void (*hook)() = dataHooks.archiveRecords;
        // The hook is cleared while the input files are made through the store, and put back
        // before anything is timed.
        dataHooks.archiveRecords = nullptr;
        // Each file is saved from the global store, so it must be filled first. Day i goes to
        // logger IMP(i % 10): IMP7 gets days 7, 17, 27 and so on, and no two files cover the same
        // time.
        for (int i = 0; i < importFiles; ++i) {
            archive::putInStore(
                makeRecords(2, "IMP" + std::to_string(i % 10), dayStart(2020, 1, 1) + i * 86400u, 1440, 60));
            std::string error;
            if (!saveDataFile(folder + "/" + std::to_string(i) + ".csv", &error))
                return state.SkipWithError(error.c_str());
        }
        dataHooks.archiveRecords = hook;
    }
    int runs = 0;
    for (auto _ : state) {
        // Setting up the empty archive is kept out of the measured time.
        state.PauseTiming();
        archive::Config config;
        config.localPath = bench::scratchDir() + "/import-" + db + "-" + std::to_string(runs++) + ".sqlite";
        fs::remove(config.localPath, ignored);
        // A new localPath gives SQLite a new file, but the server has one database, so its earlier
        // imports must be deleted. useConfig comes first because list and remove work on the
        // archive in use.
        if (server(db)) {
            config.driver = "QPSQL";
            archive::useConfig(config);
            std::vector<archive::Entry> entries;
            std::string error;
            archive::list({}, &entries, &error);
            // An empty archive each time: the earlier run's recordings go.
            for (const archive::Entry& e : entries) {
                // Only loggers whose name starts with IMP are removed; the ROOM, COLD3 and FULL5
                // recordings that the other benchmarks rely on stay.
                if (e.recording.loggerId.rfind("IMP", 0) == 0) archive::remove(e.id, &error);
            }
        } else {
            archive::useConfig(config);
        }
        state.ResumeTiming();
        const archive::ImportTally tally = archive::importFiles({folder});
        // importFiles here is the constant 1,000, not the archive function. Files refused or
        // already archived would make the run look faster, so a lower count is an error.
        if (tally.added != importFiles) state.SkipWithError("not every file was imported");
    }
}

}  // namespace

// The string is passed on as db, and Name gives the id used in the FIGURE line. The 2000 and 32400
// in these names are plain text and do not follow the constants.
BENCHMARK_CAPTURE(listAll, sqlite, std::string("sqlite"))
    ->Name("archive_list_2000_sqlite")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter, sqlite, std::string("sqlite"))
    ->Name("archive_filter_2000_sqlite")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openFull, sqlite, std::string("sqlite"))
    ->Name("archive_open_32400_sqlite")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stitchYear, sqlite, std::string("sqlite"))
    ->Name("archive_stitch_year_sqlite")
    ->Unit(benchmark::kMillisecond);
// One iteration is already 1,000 files, so the count is fixed rather than left to the library.
BENCHMARK_CAPTURE(importThousand, sqlite, std::string("sqlite"))
    ->Name("archive_import_1000_sqlite")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
// Without MELTRIX_BENCH_POSTGRESQL the server cases end in an error, and the reporter writes no
// figure for them.
BENCHMARK_CAPTURE(listAll, postgresql, std::string("postgresql"))
    ->Name("archive_list_2000_postgresql")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter, postgresql, std::string("postgresql"))
    ->Name("archive_filter_2000_postgresql")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(openFull, postgresql, std::string("postgresql"))
    ->Name("archive_open_32400_postgresql")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stitchYear, postgresql, std::string("postgresql"))
    ->Name("archive_stitch_year_postgresql")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importThousand, postgresql, std::string("postgresql"))
    ->Name("archive_import_1000_postgresql")
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
