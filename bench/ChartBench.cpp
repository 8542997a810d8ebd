// The monitor chart with a full five-channel store (5 x 32,400 points): the full redraw, panning
// and zooming it with the mouse, and moving the cursor with its read-out.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>
#include <string>
#include <vector>

#include "app/Vrel.h"
#include "bench/BenchSupport.h"
#include "chart/Chart.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "output/Table.h"
#include "platform/Chart.h"
#include "platform/Ui.h"
#include "qcustomplot.h"

namespace {

constexpr int chartControl = layout::MONITOR_CHART;

// A full store charted and painted, the table window closed.
void chartFullStore() {
    table.tableOpen = 0;
    ui::HidePanel(app.tablePanel);
    bench::fillStore(7, maxStoreRecords);
    updateMonitorChart();
    ui::RefreshGraph(app.monitorPanel, chartControl);
    bench::runFor(150);
}

void describeChart(QCustomPlot* plot) {
    int points = 0;
    for (int i = 0; i < plot->graphCount(); ++i) points += plot->graph(i)->dataCount();
    // The screen bounds the window, so the size the figures were taken at is said with them.
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    bench::reportNote("chart " + std::to_string(plot->width()) + "x" + std::to_string(plot->height()) +
                      " px on a " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
                      " screen, " + std::to_string(plot->graphCount()) + " curves, " +
                      std::to_string(points) + " points, " + std::to_string(plot->itemCount()) + " items, " +
                      std::to_string(plot->layerCount()) + " layers");
}

void chartRedraw(benchmark::State& state) {
    chartFullStore();
    for (auto _ : state) {
        updateMonitorChart();
        ui::RefreshGraph(app.monitorPanel, chartControl);
    }
    describeChart(bench::monitorPlot());
}

// The same curves drawn again without any change of data: what one replot costs by itself.
void chartReplot(benchmark::State& state) {
    chartFullStore();
    for (auto _ : state) ui::RefreshGraph(app.monitorPanel, chartControl);
    describeChart(bench::monitorPlot());
}

QPointF plotCentre(QCustomPlot* plot) {
    return QPointF(plot->axisRect()->center());
}

void sendMouse(QCustomPlot* plot, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, plot->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(plot, &event);
}

// Dragging the plot with the left button, 20 pixels per step, back and forth: each step moves
// the ranges and replots. Timed until the step is on screen.
void chartPan(benchmark::State& state) {
    chartFullStore();
    QCustomPlot* plot = bench::monitorPlot();
    const QPointF centre = plotCentre(plot);
    sendMouse(plot, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    double x = centre.x();
    double step = 20.0;
    for (auto _ : state) {
        if (std::abs(x + step - centre.x()) > 200.0) step = -step;
        x += step;
        const int replots = bench::replotCount();
        sendMouse(plot, QEvent::MouseMove, QPointF(x, centre.y()), Qt::NoButton, Qt::LeftButton);
        bench::runUntil([&]() { return bench::replotCount() > replots; }, 2000);
        bench::paintAndWait(plot);
    }
    sendMouse(plot, QEvent::MouseButtonRelease, QPointF(x, centre.y()), Qt::LeftButton, Qt::NoButton);
    ui::ResetChartView(app.monitorPanel, chartControl);
    bench::runFor(150);
}

// One wheel notch at the centre, in and out by turns.
void chartZoom(benchmark::State& state) {
    chartFullStore();
    QCustomPlot* plot = bench::monitorPlot();
    const QPointF centre = plotCentre(plot);
    int notch = 120;
    for (auto _ : state) {
        const int replots = bench::replotCount();
        QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(plot, &wheel);
        bench::runUntil([&]() { return bench::replotCount() > replots; }, 2000);
        bench::paintAndWait(plot);
        notch = -notch;
    }
    ui::ResetChartView(app.monitorPanel, chartControl);
    bench::runFor(150);
}

// One press of the right arrow key on the chart: the cursor moves one record, the read-out and
// the (open) table follow. Timed until the chart is on screen again.
void cursorMove(benchmark::State& state) {
    chartFullStore();
    table.tableOpen = 0;
    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    QCustomPlot* plot = bench::monitorPlot();
    ui::SetGraphCursor(app.monitorPanel, chartControl, 0.0, 0.0);
    bench::runFor(150);
    for (auto _ : state) {
        if (chart.cursorIndex >= maxStoreRecords - 2) {
            state.PauseTiming();
            ui::SetGraphCursor(app.monitorPanel, chartControl, 0.0, 0.0);
            bench::drainEvents();
            state.ResumeTiming();
        }
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &key);
        bench::paintAndWait(plot);
    }
    table.tableOpen = 0;
    ui::HidePanel(app.tablePanel);
    bench::runFor(100);
}

// The baseline for the redraw: a bare QCustomPlot of the same size with the same curves (data,
// pens, dots, ranges) and nothing else, the data handed over and replotted the same way.
struct MinimalChart {
    std::vector<QVector<double>> keys;
    std::vector<QVector<double>> values;
    QCustomPlot* plot = nullptr;
};

MinimalChart* minimalChartLike(QCustomPlot* program) {
    static MinimalChart chart;
    delete chart.plot;
    chart = MinimalChart();
    chart.plot = new QCustomPlot();
    chart.plot->resize(program->size());
    for (int i = 0; i < program->graphCount(); ++i) {
        const QCPGraph* from = program->graph(i);
        QCPGraph* to = chart.plot->addGraph();
        to->setPen(from->pen());
        to->setLineStyle(from->lineStyle());
        to->setScatterStyle(from->scatterStyle());
        to->setAntialiased(from->antialiased());
        to->setAntialiasedScatters(from->antialiasedScatters());
        QVector<double> k;
        QVector<double> v;
        for (auto it = from->data()->constBegin(); it != from->data()->constEnd(); ++it) {
            k.push_back(it->key);
            v.push_back(it->value);
        }
        chart.keys.push_back(k);
        chart.values.push_back(v);
    }
    chart.plot->xAxis->setRange(program->xAxis->range());
    chart.plot->yAxis->setRange(program->yAxis->range());
    chart.plot->show();
    return &chart;
}

void chartRedrawMinimal(benchmark::State& state) {
    chartFullStore();
    MinimalChart* chart = minimalChartLike(bench::monitorPlot());
    bench::runFor(150);
    for (auto _ : state) {
        for (int i = 0; i < chart->plot->graphCount(); ++i) {
            chart->plot->graph(i)->setData(chart->keys[static_cast<size_t>(i)],
                                           chart->values[static_cast<size_t>(i)], true);
        }
        chart->plot->replot(QCustomPlot::rpImmediateRefresh);
    }
    chart->plot->hide();
}

// The target's ratio: the program's redraw and the bare QCustomPlot's by turns, so that both meet
// the same state of the machine; the ratio of their CPU sums per repetition, spread over them.
void chartRedrawRatio(benchmark::State& state) {
    static std::vector<double> ratios;
    chartFullStore();
    MinimalChart* chart = minimalChartLike(bench::monitorPlot());
    bench::runFor(150);
    double program = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        const double start = bench::threadCpuSeconds();
        updateMonitorChart();
        ui::RefreshGraph(app.monitorPanel, chartControl);
        const double drawn = bench::threadCpuSeconds();
        for (int i = 0; i < chart->plot->graphCount(); ++i) {
            chart->plot->graph(i)->setData(chart->keys[static_cast<size_t>(i)],
                                           chart->values[static_cast<size_t>(i)], true);
        }
        chart->plot->replot(QCustomPlot::rpImmediateRefresh);
        const double end = bench::threadCpuSeconds();
        program += drawn - start;
        bare += end - drawn;
        state.SetIterationTime(end - start);
    }
    chart->plot->hide();
    if (bare > 0.0) ratios.push_back(program / bare);
    // Said after every repetition; the last line, with all of them, is the one the table reads.
    bench::reportFigure("chart_redraw_fair_ratio", bench::spreadOf(ratios), "x");
}

}  // namespace

BENCHMARK(chartRedraw)->Name("chart_redraw")->Unit(benchmark::kMillisecond);
BENCHMARK(chartRedrawMinimal)->Name("chart_redraw_minimal_qcustomplot")->Unit(benchmark::kMillisecond);
BENCHMARK(chartRedrawRatio)
    ->Name("chart_redraw_ratio_alternated")
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(chartReplot)->Name("chart_replot_unchanged")->Unit(benchmark::kMillisecond);
BENCHMARK(chartPan)->Name("chart_pan")->Unit(benchmark::kMillisecond);
BENCHMARK(chartZoom)->Name("chart_zoom")->Unit(benchmark::kMillisecond);
BENCHMARK(cursorMove)->Name("cursor_move")->Unit(benchmark::kMillisecond);

namespace {

// What-if replots of the same full chart with one style changed at a time, to show where a
// replot's time goes. Nothing here is what the program draws.
enum class Variant { NoDots, Solid, SolidNoDots, PixmapDots, AliasedDots };

QPixmap discPixmap(const QColor& colour, int diameter) {
    QPixmap pixmap(diameter, diameter);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    return pixmap;
}

void chartReplotVariant(benchmark::State& state, Variant variant) {
    chartFullStore();
    QCustomPlot* plot = bench::monitorPlot();
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph* graph = plot->graph(i);
        QPen pen = graph->pen();
        if (variant == Variant::Solid || variant == Variant::SolidNoDots) pen.setStyle(Qt::SolidLine);
        graph->setPen(pen);
        if (variant == Variant::NoDots || variant == Variant::SolidNoDots) {
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
        } else if (variant == Variant::PixmapDots) {
            graph->setScatterStyle(QCPScatterStyle(discPixmap(pen.color(), 3)));
        } else if (variant == Variant::AliasedDots) {
            graph->setAntialiasedScatters(false);
        }
    }
    for (auto _ : state) ui::RefreshGraph(app.monitorPanel, chartControl);
    updateMonitorChart();
    ui::RefreshGraph(app.monitorPanel, chartControl);
}

// The redraw's own work without the paint: handing 5 x 32,400 values to the chart, ranges.
void diagRedrawNoPaint(benchmark::State& state) {
    chartFullStore();
    for (auto _ : state) updateMonitorChart();
    bench::runFor(200);
}

void diagNoDots(benchmark::State& state) {
    chartReplotVariant(state, Variant::NoDots);
}
void diagSolid(benchmark::State& state) {
    chartReplotVariant(state, Variant::Solid);
}
void diagSolidNoDots(benchmark::State& state) {
    chartReplotVariant(state, Variant::SolidNoDots);
}
void diagPixmapDots(benchmark::State& state) {
    chartReplotVariant(state, Variant::PixmapDots);
}
void diagAliasedDots(benchmark::State& state) {
    chartReplotVariant(state, Variant::AliasedDots);
}

}  // namespace

BENCHMARK(diagRedrawNoPaint)->Name("diag_chart_redraw_without_paint")->Unit(benchmark::kMillisecond);
BENCHMARK(diagNoDots)->Name("diag_chart_replot_dashed_no_dots")->Unit(benchmark::kMillisecond);
BENCHMARK(diagSolid)->Name("diag_chart_replot_solid_with_dots")->Unit(benchmark::kMillisecond);
BENCHMARK(diagSolidNoDots)->Name("diag_chart_replot_solid_no_dots")->Unit(benchmark::kMillisecond);
BENCHMARK(diagPixmapDots)->Name("diag_chart_replot_dashed_pixmap_dots")->Unit(benchmark::kMillisecond);
BENCHMARK(diagAliasedDots)->Name("diag_chart_replot_dashed_aliased_dots")->Unit(benchmark::kMillisecond);
