// Live monitoring of a five-channel logger at its busiest: the 10,800th reading, with 10,799
// readings already in the store, on the chart (as dots) and in the open table.

#include <benchmark/benchmark.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

#include "analysis/ChartStatistics.h"
#include "app/Vrel.h"
#include "bench/BenchSupport.h"
#include "data/Live.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "link/Link.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/Ui.h"
#include "qcustomplot.h"
#include "sim/Simulator.h"

namespace {

constexpr int liveType = 7;

std::string liveLine(uint32_t reading) {
    meltrix::sim::Config config;
    config.deviceType = liveType;
    std::string line = "v";
    for (int32_t field : meltrix::sim::liveFields(config, reading)) {
        line += ' ';
        line += std::to_string(field);
    }
    return line;
}

// What a reading leaves on screen: the read-outs, the message line and the statistics. Each timed
// reading starts from what reading 10,799 left, so it changes what reading 10,800 changes in a
// real run.
struct Shown {
    std::vector<std::pair<int, std::string>> texts;
    std::vector<ui::GridRow> statisticsRows;
    AnalysisState statistics;
};
Shown shownBefore;

Shown keepShown() {
    using namespace layout;
    Shown shown;
    for (int control : {MONITOR_READOUT_DATE, MONITOR_READOUT_TIME, MONITOR_READOUT_1, MONITOR_READOUT_2,
                        MONITOR_READOUT_3, MONITOR_READOUT_4, MONITOR_READOUT_5, MONITOR_MESSAGE_LINE}) {
        std::string text;
        if (ui::GetCtrlVal(app.monitorPanel, control, &text) == 0) shown.texts.emplace_back(control, text);
    }
    shown.statisticsRows = statisticsRows();
    shown.statistics = analysis;
    return shown;
}

void showAgain(const Shown& shown) {
    // Between readings the poll tick puts the indicator out, so every reading lights it again.
    ui::SetCtrlVal(app.monitorPanel, layout::MONITOR_LIVE_INDICATOR, 0);
    analysis = shown.statistics;
    for (const auto& [control, text] : shown.texts) ui::SetCtrlVal(app.monitorPanel, control, text);
    ui::SetCtrlGrid(app.monitorPanel, layout::MONITOR_STATISTICS, shown.statisticsRows);
}

// A run as the program has it after 10,799 readings: started by the settings dialog (store laid
// out, masks copied, LINK_LIVE), every reading through the parser.
void liveRunUpTo(int32_t readings) {
    if (store.recordCount == readings && (app.linkStatus & LINK_LIVE)) return;
    if (table.tableOpen == 0) cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    bench::fillStore(liveType, 0);
    store.logChannelMask = store.liveChannelMask;
    app.linkStatus |= LINK_LIVE;
    for (int32_t r = 0; r < readings; ++r) {
        parseLine(liveLine(static_cast<uint32_t>(r)));
        if (r % 250 == 0) bench::drainEvents();
    }
    bench::runFor(200);
    shownBefore = keepShown();
}

// Takes the last reading back out, so that the next one is again reading 10,800. The chart is
// drawn again without it (not timed): a dot taken away is not what a run ever does, and the
// chart answers it with a full redraw. The read-outs and statistics show reading 10,799 again.
void forgetLastReading(int32_t readings) {
    store.recordCount = readings;
    QCustomPlot* plot = bench::monitorPlot();
    for (int i = 0; i < plot->graphCount(); ++i)
        plot->graph(i)->data()->remove(readings - 0.5, readings + 0.5);
    ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    showAgain(shownBefore);
    bench::drainEvents();
}

void endRun() {
    app.linkStatus = static_cast<uint8_t>(app.linkStatus & ~LINK_LIVE);
    table.tableOpen = 0;
    ui::HidePanel(app.tablePanel);
    bench::runFor(150);
}

constexpr int32_t before = liveRecordLimit - 1;
// The pause before each timed reading: the chart's replot gap has passed, as between real
// readings. The floors below pause as long, so that all three start equally cold.
constexpr int pauseMs = 120;

// The reading itself: parse, store, read-outs, five dots, one table row.
void liveReadingCall(benchmark::State& state) {
    liveRunUpTo(before);
    const std::string line = liveLine(before);
    for (auto _ : state) {
        state.PauseTiming();  // the CPU column counts the reading alone too
        forgetLastReading(before);
        state.ResumeTiming();
        const double start = bench::wallSeconds();
        parseLine(line);
        state.SetIterationTime(bench::wallSeconds() - start);
        if (store.recordCount != liveRecordLimit) state.SkipWithError("the reading was not stored");
    }
    bench::runFor(150);
    forgetLastReading(before);
}

// All the GUI thread spends on one reading: the call, then the chart's queued replot and the
// paint of the window it causes (readings come once a second or slower, so every reading gets
// its own replot). Measured as the GUI thread's CPU time, so waiting for the timer is not counted.
void liveReadingGuiThread(benchmark::State& state) {
    liveRunUpTo(before);
    const std::string line = liveLine(before);
    double callSeconds = 0.0;
    double replotSeconds = 0.0;
    double paintSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        forgetLastReading(before);
        bench::runFor(pauseMs);
        state.ResumeTiming();
        const int replots = bench::replotCount();
        const double start = bench::threadCpuSeconds();
        parseLine(line);
        const double called = bench::threadCpuSeconds();
        // The replot wakes the wait; a slow poll keeps the waiting itself off the clock.
        bench::runUntil([&]() { return bench::replotCount() > replots; }, 2000, 50);
        const double replotted = bench::threadCpuSeconds();
        bench::drainEvents();
        const double end = bench::threadCpuSeconds();
        state.SetIterationTime(end - start);
        callSeconds += called - start;
        replotSeconds += replotted - called;
        paintSeconds += end - replotted;
    }
    // Where the time goes, per reading.
    const double n = static_cast<double>(state.iterations());
    state.counters["call_ms"] = 1000.0 * callSeconds / n;
    state.counters["replot_ms"] = 1000.0 * replotSeconds / n;
    state.counters["paint_ms"] = 1000.0 * paintSeconds / n;
    forgetLastReading(before);
    endRun();
}

// The floor under the figure above: only what the user sees of reading 10,800 (its read-outs,
// message line and statistics) is shown, after the same pause, with no parse, store, chart or
// table behind it: the widgets' own text layout and paint.
void liveShownOnly(benchmark::State& state) {
    liveRunUpTo(before);
    parseLine(liveLine(before));
    bench::drainEvents();
    const Shown after = keepShown();
    forgetLastReading(before);
    for (auto _ : state) {
        state.PauseTiming();
        showAgain(shownBefore);
        bench::drainEvents();
        bench::runFor(pauseMs);
        state.ResumeTiming();
        const double start = bench::threadCpuSeconds();
        showAgain(after);
        bench::drainEvents();
        state.SetIterationTime(bench::threadCpuSeconds() - start);
    }
    showAgain(shownBefore);
    bench::drainEvents();
}

// The machine's own floor under that figure: a minimal Qt window of seven read-only line edits
// (as many as the reading's changing read-outs and message line), each given a new number after
// the same pause. Nothing of the program takes part; its parse, store, chart, table and
// statistics are all that the live figure adds to this.
void liveMinimalQt(benchmark::State& state) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    std::vector<QLineEdit*> readouts;
    for (int i = 0; i < 7; ++i) {
        auto* readout = new QLineEdit(&window);
        readout->setReadOnly(true);
        column->addWidget(readout);
        readouts.push_back(readout);
    }
    window.show();
    bench::runFor(150);
    int reading = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench::runFor(pauseMs);
        state.ResumeTiming();
        ++reading;
        const double start = bench::threadCpuSeconds();
        for (size_t i = 0; i < readouts.size(); ++i)
            readouts[i]->setText(QString::number(20.0 + 0.01 * reading + static_cast<double>(i), 'f', 2));
        bench::drainEvents();
        state.SetIterationTime(bench::threadCpuSeconds() - start);
    }
}

// The fair floor: a stock-Qt window that does the visible work of a reading and nothing else.
// Eight read-only line edits (date, time, five read-outs, message line) get the texts reading
// 10,800 gives them, ten cells of a label grid change, an indicator is lit, and five dots are
// painted into a kept image of the chart's size with only their squares repainted; after the
// same pause. What the live figure costs beyond this is the program's own.
class DotCanvas : public QWidget {
  public:
    explicit DotCanvas(QSize size) : image_(size, QImage::Format_RGB32) {
        image_.fill(Qt::white);
        setFixedSize(size);
    }
    // Five dots at `x`, one per channel, each repainted as its own square.
    void addDots(int x, int reading) {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int slot = 0; slot < 5; ++slot) {
            const int y = 40 + slot * (image_.height() - 80) / 5 + (reading * 7 + slot * 13) % 30;
            const QRect square(x - 3, y - 3, 7, 7);
            painter.setBrush(QColor::fromHsv(slot * 70, 220, 200));
            painter.drawEllipse(square);
            update(square);
        }
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.drawImage(event->rect(), image_, event->rect());
    }

  private:
    QImage image_;
};

// The floor's window, built beside the program's, with the texts the program shows before and
// after reading 10,800 so that both lay out the same words.
class FairFloor {
  public:
    FairFloor() {
        liveRunUpTo(before);
        parseLine(liveLine(before));
        bench::drainEvents();
        const Shown after = keepShown();
        forgetLastReading(before);
        chartSize_ = bench::monitorPlot()->size();
        auto* row = new QHBoxLayout(&window_);
        auto* column = new QVBoxLayout;
        row->addLayout(column);
        for (size_t i = 0; i < 8; ++i) {
            auto* readout = new QLineEdit(&window_);
            readout->setReadOnly(true);
            column->addWidget(readout);
            readouts_.push_back(readout);
        }
        indicator_ = new QLabel(&window_);
        indicator_->setFixedSize(16, 16);
        column->addWidget(indicator_);
        auto* grid = new QGridLayout;
        column->addLayout(grid);
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 6; ++c) {
                auto* cell = new QLabel(QString::number(20.0 + r + 0.1 * c, 'f', 2), &window_);
                grid->addWidget(cell, r, c);
                cells_.push_back(cell);
            }
        }
        canvas_ = new DotCanvas(chartSize_);
        row->addWidget(canvas_);
        textsBefore_ = textsOf(shownBefore);
        textsAfter_ = textsOf(after);
        window_.show();
        bench::runFor(150);
    }

    // Untimed: back to what the reading before left.
    void reset() {
        for (size_t i = 0; i < readouts_.size(); ++i) readouts_[i]->setText(textsBefore_[i]);
        light(false);
        bench::drainEvents();
    }

    // The reading's visible work, painted.
    void show() {
        ++reading_;
        for (size_t i = 0; i < readouts_.size(); ++i) readouts_[i]->setText(textsAfter_[i]);
        for (size_t i = 0; i < 10; ++i)
            cells_[i * 3]->setText(QString::number(20.0 + 0.01 * reading_ + static_cast<double>(i), 'f', 2));
        light(true);
        canvas_->addDots(10 + reading_ % (chartSize_.width() - 20), reading_);
        bench::drainEvents();
    }

    void note() const {
        bench::reportNote("live floor: 8 line edits, 10 of 36 grid cells, an indicator, 5 dots on a " +
                          std::to_string(chartSize_.width()) + "x" + std::to_string(chartSize_.height()) +
                          " px image; same " + std::to_string(pauseMs) + " ms pause");
    }

  private:
    static std::vector<QString> textsOf(const Shown& shown) {
        std::vector<QString> texts;
        for (const auto& entry : shown.texts) texts.push_back(QString::fromStdString(entry.second));
        texts.resize(8);
        return texts;
    }
    void light(bool on) {
        indicator_->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid #333; border-radius: 8px;")
                .arg(on ? QStringLiteral("#20d020") : QStringLiteral("#2a4a2a")));
    }

    QWidget window_;
    std::vector<QLineEdit*> readouts_;
    QLabel* indicator_ = nullptr;
    std::vector<QLabel*> cells_;
    DotCanvas* canvas_ = nullptr;
    QSize chartSize_;
    std::vector<QString> textsBefore_;
    std::vector<QString> textsAfter_;
    int reading_ = 0;
};

void liveFairQt(benchmark::State& state) {
    FairFloor floor;
    for (auto _ : state) {
        state.PauseTiming();
        floor.reset();
        bench::runFor(pauseMs);
        state.ResumeTiming();
        const double start = bench::threadCpuSeconds();
        floor.show();
        state.SetIterationTime(bench::threadCpuSeconds() - start);
    }
    floor.note();
}

// One program reading as liveReadingGuiThread times it: GUI-thread CPU seconds.
double timedProgramReading(const std::string& line) {
    forgetLastReading(before);
    bench::runFor(pauseMs);
    const int replots = bench::replotCount();
    const double start = bench::threadCpuSeconds();
    parseLine(line);
    bench::runUntil([&]() { return bench::replotCount() > replots; }, 2000, 50);
    bench::drainEvents();
    return bench::threadCpuSeconds() - start;
}

// The target's ratio: a program reading and a floor reading by turns, so that both meet the
// same state of the machine; the ratio of their sums per repetition, its spread over them.
void liveFairRatio(benchmark::State& state) {
    static std::vector<double> ratios;
    FairFloor floor;
    const std::string line = liveLine(before);
    double program = 0.0;
    double stock = 0.0;
    for (auto _ : state) {
        const double reading = timedProgramReading(line);
        floor.reset();
        bench::runFor(pauseMs);
        const double start = bench::threadCpuSeconds();
        floor.show();
        const double shown = bench::threadCpuSeconds() - start;
        program += reading;
        stock += shown;
        state.SetIterationTime(reading + shown);
    }
    forgetLastReading(before);
    if (stock > 0.0) ratios.push_back(program / stock);
    // Said after every repetition; the last line, with all of them, is the one the table reads.
    bench::reportFigure("live_reading_10800_fair_ratio", bench::spreadOf(ratios), "x");
}

// What-if: the replot of the same live chart with its dots drawn another way.
enum class LiveDots { Aliased, Square, Pixmap };

void diagLiveReplotVariant(benchmark::State& state, LiveDots dots) {
    liveRunUpTo(before);
    QCustomPlot* plot = bench::monitorPlot();
    std::vector<QCPScatterStyle> kept;
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* graph = plot->graph(i);
        kept.push_back(graph->scatterStyle());
        const QColor colour = graph->scatterStyle().brush().color();
        const double size = graph->scatterStyle().size();
        switch (dots) {
            case LiveDots::Aliased:
                graph->setAntialiasedScatters(false);
                break;
            case LiveDots::Square: {
                graph->setAntialiasedScatters(false);
                graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, colour, colour, size - 1));
                break;
            }
            case LiveDots::Pixmap: {
                const int diameter = static_cast<int>(size);
                QPixmap pixmap(diameter, diameter);
                pixmap.fill(Qt::transparent);
                QPainter painter(&pixmap);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(colour);
                painter.drawEllipse(QRectF(0, 0, diameter, diameter));
                painter.end();
                graph->setScatterStyle(QCPScatterStyle(pixmap));
                break;
            }
        }
    }
    for (auto _ : state) ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
    for (int i = 0; i < plot->graphCount(); ++i) {
        plot->graph(i)->setAntialiasedScatters(true);
        plot->graph(i)->setScatterStyle(kept[static_cast<size_t>(i)]);
    }
}

void diagLiveReplotAliased(benchmark::State& state) {
    diagLiveReplotVariant(state, LiveDots::Aliased);
}
void diagLiveReplotSquare(benchmark::State& state) {
    diagLiveReplotVariant(state, LiveDots::Square);
}
void diagLiveReplotPixmap(benchmark::State& state) {
    diagLiveReplotVariant(state, LiveDots::Pixmap);
}

// The same replot as the program draws it, for comparison.
void diagLiveReplot(benchmark::State& state) {
    liveRunUpTo(before);
    for (auto _ : state) ui::RefreshGraph(app.monitorPanel, layout::MONITOR_CHART);
}

}  // namespace

BENCHMARK(diagLiveReplot)->Name("diag_live_replot_10800")->Unit(benchmark::kMillisecond);
BENCHMARK(diagLiveReplotAliased)->Name("diag_live_replot_10800_aliased_dots")->Unit(benchmark::kMillisecond);
BENCHMARK(diagLiveReplotSquare)->Name("diag_live_replot_10800_square_dots")->Unit(benchmark::kMillisecond);
BENCHMARK(diagLiveReplotPixmap)->Name("diag_live_replot_10800_pixmap_dots")->Unit(benchmark::kMillisecond);
BENCHMARK(liveReadingCall)->Name("live_reading_10800_call")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(liveShownOnly)
    ->Name("live_reading_10800_shown_only")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(liveMinimalQt)
    ->Name("live_reading_10800_minimal_qt")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(liveFairQt)
    ->Name("live_reading_10800_fair_qt")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(liveFairRatio)
    ->Name("live_reading_10800_fair_ratio_alternated")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(liveReadingGuiThread)
    ->Name("live_reading_10800_gui_thread")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
