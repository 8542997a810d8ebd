// The download report of a full five-channel store (32,400 records, 510 pages with its appendix)
// with limits that the records cross: gathering it, drawing its charts and writing every page to
// a PDF file, as the menu command does without its dialogs. The pages are drawn on a worker
// thread, so the CPU time is the whole process's.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <thread>

#include "analysis/ChartStatistics.h"
#include "analysis/Statistics.h"
#include "bench/BenchSupport.h"
#include "data/Store.h"
#include "report/Report.h"

namespace {

void writeFullReport(benchmark::State& state) {
    bench::fillStore(7, maxStoreRecords);
    // Limits inside each channel's range: the excursions, their shading and their appendix too.
    for (int slot = 1; slot <= 5; ++slot) {
        const ChannelStatistics whole =
            computeStatistics(store.channelData[slot - 1], 0, maxStoreRecords - 1, {});
        const double span = whole.maximum - whole.minimum;
        setTypedLimits(
            slot, fixedText(whole.minimum + span / 10, 1) + " " + fixedText(whole.maximum - span / 10, 1));
    }
    const std::string pdf = bench::scratchDir() + "/report-32400.pdf";
    const ReportSettings settings;
    int pages = 0;
    size_t excursions = 0;
    double gatherCpu = 0.0, writeCpu = 0.0;
    for (auto _ : state) {
        const double start = bench::threadCpuSeconds();
        ReportData data = collectReport(RecordsOrigin::Download, "", "", settings);
        const ui::PdfDocument document = prepareReport(data, settings);
        gatherCpu = bench::threadCpuSeconds() - start;
        std::string error;
        bool ok = false;
        // The worker thread the menu command uses, without its window.
        std::thread worker([&] {
            const double begin = bench::threadCpuSeconds();
            ok = writeReportDocument(document, pdf, &error, [&pages](int, int total) {
                pages = total;
                return true;
            });
            writeCpu = bench::threadCpuSeconds() - begin;
        });
        worker.join();
        if (!ok) state.SkipWithError(error.c_str());
        excursions = 0;
        for (const ReportChannel& c : data.channels) excursions += c.excursions.size();
    }
    std::error_code ignored;
    bench::reportNote("report: " + std::to_string(pages) + " pages, " + std::to_string(excursions) +
                      " excursions, " + std::to_string(std::filesystem::file_size(pdf, ignored) / 1024) +
                      " KiB; gathered and charted in " + fixedText(gatherCpu * 1000, 0) +
                      " ms CPU, pages written in " + fixedText(writeCpu * 1000, 0) +
                      " ms CPU (worker thread)");
    for (int slot = 1; slot <= 5; ++slot) setTypedLimits(slot, "");
}

}  // namespace

BENCHMARK(writeFullReport)
    ->Name("report_pdf_32400")
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
