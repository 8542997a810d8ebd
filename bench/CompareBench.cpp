// Fifty loggers of 32,400 records each, compared: opening them from their data files into the
// comparison window, redrawing the fifty curves beside a bare QCustomPlot drawing the same, panning
// and zooming, and the spread figures across them.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <string>
#include <vector>

#include "app/CompareView.h"
#include "bench/BenchSupport.h"
#include "compare/Compare.h"
#include "data/Store.h"
#include "files/DataFile.h"
#include "local/Local.h"
#include "platform/CompareWindow.h"
#include "qcustomplot.h"

namespace {

constexpr int loggers = 50;
constexpr double deviceEpoch = 1262304000.0;

// The fifty data files, written once by the program's own writer: the simulator's temperatures,
// each logger a little warmer than the one before.
const std::vector<std::string>& dataFiles() {
    static std::vector<std::string> paths;
    if (!paths.empty()) return paths;
    for (int k = 0; k < loggers; ++k) {
        bench::fillStore(1, maxStoreRecords);
        for (int32_t i = 0; i < store.recordCount; ++i) store.channelData[0][i] += 0.1 * k;
        store.recording.loggerId = "MAP" + std::to_string(k + 1);
        const std::string path = bench::scratchDir() + "/compare-" + std::to_string(k + 1) + ".csv";
        std::string error;
        if (!saveDataFile(path, &error)) return paths;
        paths.push_back(path);
    }
    return paths;
}

QCustomPlot* comparePlot() {
    auto* window = static_cast<QWidget*>(ui::CompareWindowWidget());
    return window ? window->findChild<QCustomPlot*>() : nullptr;
}

int replots = 0;

// The comparison window with the fifty loggers in it, painted.
QCustomPlot* openFifty() {
    if (compareView.study.loggers.size() != loggers) {
        resetCompareViewState();
        compareAddFiles(dataFiles());
    }
    QCustomPlot* plot = comparePlot();
    static bool counting = false;
    if (plot && !counting) {
        QObject::connect(plot, &QCustomPlot::afterReplot, [] { ++replots; });
        counting = true;
    }
    bench::runFor(150);
    return plot;
}

void describe(QCustomPlot* plot) {
    std::size_t records = 0;
    for (const compare::Logger& logger : compareView.study.loggers) records += logger.times.size();
    bench::reportNote("comparison chart " + std::to_string(plot->width()) + "x" +
                      std::to_string(plot->height()) + " px, " + std::to_string(plot->graphCount()) +
                      " curves, " + std::to_string(records) + " records");
}

// From the fifty files to the window painted with them: read, converted, charted, figures taken.
void compareOpen(benchmark::State& state) {
    dataFiles();
    for (auto _ : state) {
        state.PauseTiming();
        resetCompareViewState();
        ui::CloseCompareWindow();
        bench::drainEvents();
        state.ResumeTiming();
        compareAddFiles(dataFiles());
        bench::paintAndWait(comparePlot());
    }
    describe(comparePlot());
}

std::vector<ui::CompareCurve> curvesOf(const compare::Study& study) {
    std::vector<ui::CompareCurve> curves;
    for (size_t k = 0; k < study.loggers.size(); ++k) {
        const compare::Logger& logger = study.loggers[k];
        ui::CompareCurve curve;
        curve.label = logger.name();
        curve.logger = logger.loggerId;
        curve.colour = compare::loggerColour(static_cast<int>(k));
        for (const uint32_t t : logger.times) curve.keys.push_back(t + deviceEpoch);
        curve.values = logger.values;
        curves.push_back(std::move(curve));
    }
    return curves;
}

// The baseline: a bare QCustomPlot of the same size with the same fifty curves and pens.
struct Bare {
    QCustomPlot* plot = nullptr;
    std::vector<QVector<double>> keys, values;
};
Bare* bareLike(QCustomPlot* program, const std::vector<ui::CompareCurve>& curves) {
    static Bare bare;
    delete bare.plot;
    bare = Bare();
    bare.plot = new QCustomPlot();
    bare.plot->resize(program->size());
    bare.plot->setNotAntialiasedElements(program->notAntialiasedElements());
    // Every point of every curve, as a program without the window's cutting would hand them over.
    for (int i = 0; i < program->graphCount() && i < static_cast<int>(curves.size()); ++i) {
        const ui::CompareCurve& curve = curves[static_cast<size_t>(i)];
        bare.plot->addGraph()->setPen(program->graph(i)->pen());
        bare.keys.emplace_back(curve.keys.begin(), curve.keys.end());
        bare.values.emplace_back(curve.values.begin(), curve.values.end());
    }
    bare.plot->xAxis->setRange(program->xAxis->range());
    bare.plot->yAxis->setRange(program->yAxis->range());
    bare.plot->show();
    return &bare;
}

// The fifty curves handed to the window again and painted, and the bare QCustomPlot doing the
// same, by turns; the ratio of their CPU sums per repetition.
void compareRedrawRatio(benchmark::State& state) {
    static std::vector<double> ratios;
    static std::vector<double> programs, bares;
    QCustomPlot* plot = openFifty();
    const std::vector<ui::CompareCurve> curves = curvesOf(compareView.study);
    Bare* bare = bareLike(plot, curves);
    bench::runFor(150);
    double program = 0.0, baseline = 0.0;
    int n = 0;
    for (auto _ : state) {
        const double start = bench::threadCpuSeconds();
        ui::SetCompareCurves(curves, local.dateFormat, "Temperature (°C)", false);
        plot->replot(QCustomPlot::rpImmediateRefresh);
        const double drawn = bench::threadCpuSeconds();
        for (int i = 0; i < bare->plot->graphCount(); ++i)
            bare->plot->graph(i)->setData(bare->keys[static_cast<size_t>(i)],
                                          bare->values[static_cast<size_t>(i)], true);
        bare->plot->replot(QCustomPlot::rpImmediateRefresh);
        const double end = bench::threadCpuSeconds();
        program += drawn - start;
        baseline += end - drawn;
        ++n;
        state.SetIterationTime(end - start);
    }
    bare->plot->hide();
    if (baseline > 0.0 && n > 0) {
        ratios.push_back(program / baseline);
        programs.push_back(program / n * 1000.0);
        bares.push_back(baseline / n * 1000.0);
    }
    bench::reportFigure("compare_redraw_50x32400", bench::spreadOf(programs), "ms",
                        bench::spreadOf(programs));
    bench::reportFigure("compare_redraw_bare_qcustomplot", bench::spreadOf(bares), "ms",
                        bench::spreadOf(bares));
    bench::reportFigure("compare_redraw_fair_ratio", bench::spreadOf(ratios), "x");
}

// The CPU time of every single step of a benchmark, over all its repetitions: the slowest step is
// the frame a user would see missed, which a mean per repetition hides. Each repetition reports
// anew; the last report holds them all.
void reportSteps(const std::string& id, const std::vector<double>& steps) {
    if (!steps.empty()) bench::reportFigure(id, bench::spreadOf(steps), "ms", bench::spreadOf(steps));
}

void sendMouse(QCustomPlot* plot, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, plot->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &event);
}

// One drag step of 20 pixels, back and forth, timed until it is on screen.
void comparePan(benchmark::State& state) {
    QCustomPlot* plot = openFifty();
    const QPointF centre(plot->axisRect()->center());
    sendMouse(plot, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    double x = centre.x(), step = 20.0;
    static std::vector<double> steps;
    for (auto _ : state) {
        if (std::abs(x + step - centre.x()) > 200.0) step = -step;
        x += step;
        const int before = replots;
        const double start = bench::threadCpuSeconds();
        sendMouse(plot, QEvent::MouseMove, QPointF(x, centre.y()), Qt::NoButton, Qt::LeftButton);
        bench::runUntil([&] { return replots > before; }, 2000);
        bench::paintAndWait(plot);
        steps.push_back((bench::threadCpuSeconds() - start) * 1000.0);
    }
    reportSteps("compare_pan_50x32400_step", steps);
    // Let go where the drag began: each run (and the zoom after it) sees the curves where the last
    // one did, not carried off the chart by the runs before it.
    const int before = replots;
    sendMouse(plot, QEvent::MouseMove, centre, Qt::NoButton, Qt::LeftButton);
    bench::runUntil([&] { return replots > before; }, 2000);
    sendMouse(plot, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    bench::runFor(100);
}

// One wheel notch at the centre, in and out by turns.
void compareZoom(benchmark::State& state) {
    QCustomPlot* plot = openFifty();
    const QPointF centre(plot->axisRect()->center());
    int notch = 120;
    static std::vector<double> steps;
    for (auto _ : state) {
        const int before = replots;
        const double start = bench::threadCpuSeconds();
        QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot, &wheel);
        bench::runUntil([&] { return replots > before; }, 2000);
        bench::paintAndWait(plot);
        steps.push_back((bench::threadCpuSeconds() - start) * 1000.0);
        notch = -notch;
    }
    reportSteps("compare_zoom_50x32400_step", steps);
    bench::runFor(100);
}

// Every logger's figures and the spread, hottest and coldest at every moment of the overlap.
void compareSpread(benchmark::State& state) {
    openFifty();
    const compare::Study& study = compareView.study;
    const compare::Period period = compare::overlapOf(study);
    ChannelLimits limits;
    limits.hasLow = limits.hasHigh = true;
    limits.low = 2.0;
    limits.high = 25.0;
    size_t moments = 0;
    for (auto _ : state) {
        const compare::Figures f = compare::computeFigures(study, period, limits, 83.14472);
        moments = f.moments.size();
        benchmark::DoNotOptimize(f.largestSpreadMoment);
    }
    bench::reportNote("spread over " + std::to_string(moments) + " moments of " +
                      std::to_string(study.loggers.size()) + " loggers");
}

}  // namespace

BENCHMARK(compareOpen)->Name("compare_open_50x32400")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(compareRedrawRatio)
    ->Name("compare_redraw_ratio_run")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(comparePan)->Name("compare_pan_50x32400")->Unit(benchmark::kMillisecond);
BENCHMARK(compareZoom)->Name("compare_zoom_50x32400")->Unit(benchmark::kMillisecond);
BENCHMARK(compareSpread)->Name("compare_spread_50x32400")->Unit(benchmark::kMillisecond);
