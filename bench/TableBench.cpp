// The data table window with a full five-channel store (32,400 rows): rebuilding it after a
// chart redraw, scrolling it, and printing every row to PDF.

#include <benchmark/benchmark.h>

#include <QScrollBar>
#include <QTableView>
#include <filesystem>
#include <string>

#include "app/Vrel.h"
#include "bench/BenchSupport.h"
#include "data/Store.h"
#include "layout/Layout.h"
#include "output/Table.h"
#include "platform/Print.h"
#include "platform/Table.h"
#include "platform/Ui.h"

namespace {

void openFullTable() {
    bench::fillStore(7, maxStoreRecords);
    table.tableOpen = 0;
    table.tableStale = 1;
    cDataTableCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    bench::runFor(150);
}

void closeTable() {
    table.tableOpen = 0;
    ui::HidePanel(app.tablePanel);
    bench::runFor(100);
}

// What the table does after each chart redraw: one delete, one insert, eight column writes,
// then the window painted.
void tableRebuild(benchmark::State& state) {
    openFullTable();
    QTableView* view = bench::dataTableView();
    for (auto _ : state) {
        table.tableStale = 1;
        updateTable();
        bench::paintAndWait(view->viewport());
    }
    int rows = 0;
    ui::GetNumTableRows(app.tablePanel, layout::TABLE_DATA, &rows);
    bench::reportNote("table " + std::to_string(rows) + " rows, view " + std::to_string(view->width()) + "x" +
                      std::to_string(view->height()) + " px");
    closeTable();
}

// One page down per step (page up at the end), each step on screen before the next.
void tableScrollPage(benchmark::State& state) {
    openFullTable();
    QScrollBar* bar = bench::dataTableView()->verticalScrollBar();
    QWidget* viewport = bench::dataTableView()->viewport();
    int direction = 1;
    for (auto _ : state) {
        int next = bar->value() + direction * bar->pageStep();
        if (next > bar->maximum() || next < bar->minimum()) {
            direction = -direction;
            next = bar->value() + direction * bar->pageStep();
        }
        bar->setValue(next);
        bench::paintAndWait(viewport);
    }
    closeTable();
}

// Dragging the scroll bar from one end to the other: the jumps that reach rows never shown yet.
void tableScrollJump(benchmark::State& state) {
    openFullTable();
    QScrollBar* bar = bench::dataTableView()->verticalScrollBar();
    QWidget* viewport = bench::dataTableView()->viewport();
    int position = 0;
    for (auto _ : state) {
        position = (position + 997) % (bar->maximum() + 1);
        bar->setValue(position);
        bench::paintAndWait(viewport);
    }
    closeTable();
}

// Print table, every row (an empty answer to the range prompt), to a PDF file.
void printTableToPdf(benchmark::State& state) {
    openFullTable();
    const std::string pdf = bench::scratchDir() + "/table-32400.pdf";
    ui::SetPopupResponder([&pdf](const ui::PopupRequest& request) {
        ui::PopupAnswer answer;
        if (request.kind == ui::PopupRequest::Kind::Prompt) {
            answer.result = ui::PROMPT_OK;
        } else if (request.kind == ui::PopupRequest::Kind::Print) {
            answer.result = 0;
            answer.text = pdf;
        }
        return answer;
    });
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(pdf);
        state.ResumeTiming();
        cTablePrintCallBack(0, 0, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    std::error_code error;
    const auto bytes = std::filesystem::file_size(pdf, error);
    if (error || bytes == 0) state.SkipWithError("no PDF was written");
    bench::reportNote("table print: " + std::to_string(ui::printState.pages.size()) + " pages, " +
                      std::to_string(error ? 0 : bytes / 1024) + " KiB");
    bench::cancelPopups();
    closeTable();
}

}  // namespace

BENCHMARK(tableRebuild)->Name("table_rebuild")->Unit(benchmark::kMillisecond);
BENCHMARK(tableScrollPage)->Name("table_scroll_page")->Unit(benchmark::kMillisecond);
BENCHMARK(tableScrollJump)->Name("table_scroll_jump")->Unit(benchmark::kMillisecond);
BENCHMARK(printTableToPdf)->Name("table_print_pdf")->Iterations(1)->Unit(benchmark::kSecond);
