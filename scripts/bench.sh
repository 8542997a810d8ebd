#!/bin/sh
# Builds the benchmarks in Release (build-bench/, or $BUILD_DIR) and runs them all on the offscreen
# platform, then prints every figure next to its target.
#   REPETITIONS=5   repetitions of each in-process benchmark (median, least and most are printed)
#   CPU_SECONDS=20  length of the throttled download whose CPU share is measured
#   DIAG=1          also run the what-if cases that show where the chart's time goes
#   JOBS=2          build jobs
# Wall-clock figures depend on what else the machine is doing: the load average is printed with
# the table, and the CPU time of each case stands beside its wall time. A figure whose CPU time is
# within its target but whose wall time is not is marked so: the machine was busy, or it waits.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
JOBS=${JOBS:-2}
REPETITIONS=${REPETITIONS:-5}
CPU_SECONDS=${CPU_SECONDS:-20}

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELTRIX_BENCH=ON -DMELTRIX_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target meltrix meltrix-sim meltrix_bench meltrix_bench_e2e meltrix_bench_startup \
  meltrix_bench_trivial_window meltrix_bench_bare_window

WORK=$(mktemp -d "${TMPDIR:-/tmp}/meltrix-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
export QT_QPA_PLATFORM=offscreen
export MELTRIX_BENCH_TMP="$WORK"
export MELTRIX_CONFIG_DIR="$WORK/config"
export XDG_DATA_HOME="$WORK/data"
export MELTRIX_BENCH_FIGURES="$WORK/figures"
: >"$MELTRIX_BENCH_FIGURES"
LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)

# The archive's PostgreSQL figures come from a run of their own, on a throw-away server.
FILTER=-_postgresql
if [ "${DIAG:-0}" != 1 ]; then FILTER='-diag_|_postgresql'; fi
echo "== in-process benchmarks ($REPETITIONS repetitions each)"
"$BUILD_DIR/meltrix_bench" --benchmark_repetitions="$REPETITIONS" \
  --benchmark_filter="$FILTER" --benchmark_color=false 2>"$WORK/bench.err" || echo "   (in-process benchmarks failed)"
echo "== the archive on PostgreSQL (a throw-away cluster)"
MELTRIX_BENCH_POSTGRESQL=1 sh "$ROOT/scripts/with-postgresql.sh" "$BUILD_DIR/meltrix_bench" \
  --benchmark_repetitions="$REPETITIONS" --benchmark_filter='archive_.*_postgresql' --benchmark_color=false \
  2>>"$WORK/bench.err" || echo "   (PostgreSQL benchmarks failed)"
for mode in download "cpu $CPU_SECONDS" startup memory; do
  echo "== end to end: $mode"
  # shellcheck disable=SC2086
  "$BUILD_DIR/meltrix_bench_e2e" $mode 2>>"$WORK/bench.err" || echo "   ($mode failed; see the messages below)"
done
if [ "${DIAG:-0}" = 1 ]; then
  echo "== end to end: cpu-diag"
  "$BUILD_DIR/meltrix_bench_e2e" cpu-diag "$CPU_SECONDS" 2>>"$WORK/bench.err" || echo "   (cpu-diag failed)"
fi
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)

# id | what is measured | target (upper limit; "-" for context) | unit of the target
TARGETS=$(cat <<'EOF'
parse_store_d_line|parse + store one "d" line, 5 channels, with its progress text|5|us
parse_store_d_line_no_window|  the same, no window taking part|-|us
download_type1_unthrottled|download 32,400 values, 1 ch (32,400 lines), pty, from Start|3|s
download_type1_until_command|  Start (Ctrl+D) to "D" at the logger|100|ms
download_type1_wire_38400|  its time on a 38400-baud wire (from the byte count)|-|s
download_type1_wire_ratio|  wire time / unthrottled time|-|x
download_type7_unthrottled|download 32,400 values, 5 ch (6,480 lines), pty, from Start|3|s
download_type7_until_command|  Start (Ctrl+D) to "D" at the logger|100|ms
download_type7_wire_38400|  its time on a 38400-baud wire (from the byte count)|-|s
download_type7_wire_ratio|  wire time / unthrottled time|-|x
download_cpu_share_38400|CPU share of the program, download at 38400 baud (1 ch)|1.5|%
diag_download_cpu_share_38400_message_line_hidden|  what-if: message line never repainted|-|%
diag_download_cpu_share_38400_message_line_frameless|  what-if: message line drawn without a frame|-|%
chart_redraw|chart redraw 5 x 32,400 points (solid, dashed, dots), painted|20|ms
chart_redraw_minimal_qcustomplot|  a bare QCustomPlot, same curves, pens and size|-|ms
chart_redraw/chart_redraw_minimal_qcustomplot|  chart redraw / bare QCustomPlot|1.2|x
chart_replot_unchanged|  one replot of that chart alone, nothing changed|-|ms
diag_chart_redraw_without_paint|  what-if: the redraw without its replot (data to the chart)|-|ms
diag_chart_replot_dashed_no_dots|  what-if: replot without the dots|-|ms
diag_chart_replot_solid_with_dots|  what-if: replot with every line solid|-|ms
diag_chart_replot_solid_no_dots|  what-if: replot solid, without dots|-|ms
diag_chart_replot_dashed_pixmap_dots|  what-if: replot with pixmap dots|-|ms
diag_chart_replot_dashed_aliased_dots|  what-if: replot with aliased dots|-|ms
chart_pan|pan replot of the full chart (one drag step), painted|16|ms
chart_zoom|zoom replot of the full chart (one wheel notch), painted|16|ms
cursor_move|cursor moved one record with its read-out, painted|2|ms
statistics_5x32400|statistics of 5 x 32,400 records with limits (one pass)|2|ms
statistics_panel_two_zooms|  statistics and panel text after two zooms (both)|-|ms
table_rebuild|table rebuild, 32,400 rows, painted|100|ms
table_scroll_page|table scroll by one page, painted (one frame)|16|ms
table_scroll_jump|table scrollbar jump to unseen rows, painted|16|ms
file_save|save a 32,400-record file (5 channels)|100|ms
file_read|read a 32,400-record file (store, layout, chart data)|100|ms
live_reading_10800_call|live reading no. 10,800 (5 ch): the reading itself, back to back (warm)|1|ms
live_reading_10800_gui_thread|  plus the chart replot it causes (GUI-thread CPU)|1|ms
live_reading_10800_shown_only|  what it shows alone: read-outs, message line, statistics (GUI-thread CPU)|-|ms
live_reading_10800_minimal_qt|  a minimal Qt window: seven line edits given new numbers, same pause|-|ms
live_reading_10800_gui_thread/live_reading_10800_minimal_qt|  live reading / that minimal Qt window|-|x
diag_live_replot_10800|  what-if: that replot alone|-|ms
diag_live_replot_10800_aliased_dots|  what-if: that replot, aliased dots|-|ms
diag_live_replot_10800_square_dots|  what-if: that replot, square dots|-|ms
diag_live_replot_10800_pixmap_dots|  what-if: that replot, pixmap dots|-|ms
archive_list_2000_sqlite|archive of 2,000 recordings (20 million values), SQLite: list all|50|ms
archive_filter_2000_sqlite|  filter by logger and time|50|ms
archive_open_32400_sqlite|  open a 32,400-record, 5-channel recording into the store|100|ms
archive_stitch_year_sqlite|  stitch one logger's year (52 overlapping downloads)|300|ms
archive_import_1000_sqlite|  import 1,000 data files|30|s
archive_list_2000_postgresql|the same archive on PostgreSQL (this machine): list all|50|ms
archive_filter_2000_postgresql|  filter by logger and time|50|ms
archive_open_32400_postgresql|  open a 32,400-record, 5-channel recording into the store|100|ms
archive_stitch_year_postgresql|  stitch one logger's year (52 overlapping downloads)|300|ms
archive_import_1000_postgresql|  import 1,000 data files|30|s
table_print_pdf|print 32,400 table rows (463 pages) to PDF|3|s
startup_to_main_window|start-up: process start to main window painted|500|ms
startup_trivial_qt_window|  a trivial Qt window, the same way|-|ms
startup_ratio_to_trivial_window|  start-up / trivial Qt window (run by run)|1.3|x
startup_bare_main_window|  the main window's layout alone, nothing of the program behind it|-|ms
startup_ratio_to_bare_main_window|  start-up / that bare main window (run by run)|-|x
startup_bare_main_window_without_chart|  that layout with its chart hidden (never replotted or painted)|-|ms
startup_bare_without_chart_ratio_to_trivial_window|  that chartless layout / trivial Qt window (run by run)|-|x
startup_whole_run_quit_after_0.01|  meltrix --quit-after 0.01, spawn to exit|-|ms
peak_resident_full_store|peak resident memory, full store charted and tabled (one run)|150|MiB
EOF
)

echo
echo "== Meltrix benchmarks   (load average before: $LOAD_BEFORE, after: $LOAD_AFTER; $(nproc) cores)"
printf '%s\n' "$TARGETS" | awk -F'|' -v figures="$MELTRIX_BENCH_FIGURES" '
  function scale(unit) {
    if (unit == "s") return 1000; if (unit == "ms") return 1; if (unit == "us") return 0.001;
    if (unit == "ns") return 0.000001; return 0
  }
  function range(lo, hi) {
    if (lo == "-") return ""
    return (lo + 0 <= hi + 0) ? sprintf("[%.3g-%.3g]", lo, hi) : sprintf("[%.3g-%.3g]", hi, lo)
  }
  function row(what, v, lo, hi, u, c, clo, chi, limit, tunit,   verdict) {
    verdict = ""
    if (limit != "-") {
      if (v + 0 < limit + 0 && (c == "-" || c + 0 < limit + 0)) verdict = "ok"
      else if (c != "-" && c + 0 < limit + 0) verdict = "cpu ok, wall MISS"
      else verdict = "MISS"
    }
    printf "%-58s %9.4g %-3s %-17s %9s %-17s %9s  %s\n", what, v, u, range(lo, hi),
           (c == "-" ? "" : sprintf("%.4g", c)), range(clo, chi), (limit == "-" ? "" : "< " limit " " tunit), verdict
  }
  BEGIN {
    while ((getline line < figures) > 0) {
      n = split(line, f, " ")
      if (f[1] != "FIGURE") continue
      id = f[2]; value[id] = f[3]; unit[id] = f[4]
      cpu[id] = (n >= 5 ? f[5] : "-"); lo[id] = (n >= 7 ? f[6] : "-"); hi[id] = (n >= 7 ? f[7] : "-")
      clo[id] = (n >= 9 ? f[8] : "-"); chi[id] = (n >= 9 ? f[9] : "-")
    }
    printf "%-58s %13s %-17s %9s %-17s %9s  %s\n", "figure", "median", "[min-max]", "cpu", "[min-max]", "target", "verdict"
  }
  {
    id = $1; what = $2; limit = $3; tunit = $4
    if (split(id, pair, "/") == 2) {
      # A ratio of two figures measured apart: medians over medians, and the widest it can be,
      # least over most and most over least (least over least need not even hold the median).
      a = pair[1]; b = pair[2]
      if (!(a in value) || !(b in value) || value[b] + 0 == 0) { printf "%-58s %9s\n", what, "-"; next }
      cr = (cpu[a] == "-" || cpu[b] == "-" || cpu[b] + 0 == 0) ? "-" : cpu[a] / cpu[b]
      crl = (cr == "-" || chi[b] + 0 == 0) ? "-" : clo[a] / chi[b]
      crh = (cr == "-" || clo[b] + 0 == 0) ? "-" : chi[a] / clo[b]
      row(what, value[a] / value[b], lo[a] / hi[b], hi[a] / lo[b], "x", cr, crl, crh, limit, tunit)
      next
    }
    if (!(id in value)) {
      if (id !~ /^diag_/) printf "%-58s %13s %-17s %9s %-17s %9s  %s\n", what, "-", "", "", "", (limit == "-" ? "" : "< " limit " " tunit), "not run"
      next
    }
    v = value[id]; u = unit[id]; c = cpu[id]; l = lo[id]; h = hi[id]; cl = clo[id]; ch = chi[id]
    # Times in the unit of the target.
    if (scale(u) > 0 && scale(tunit) > 0) {
      k = scale(u) / scale(tunit); v *= k; if (l != "-") { l *= k; h *= k }
      if (c != "-") { c *= k; cl *= k; ch *= k }
      u = tunit
    }
    row(what, v, l, h, u, c, cl, ch, limit, tunit)
  }'
echo
grep '^NOTE' "$MELTRIX_BENCH_FIGURES" | awk '!seen[$0]++' | sed 's/^NOTE /  /' || true
# Qt's offscreen notices and the benchmark library's banner are expected; anything else is shown.
BENIGN='does not support|XDG_RUNTIME_DIR|^Running |^Run on |^Load Average|^CPU Caches:|^ +L[123] |Library was built as DEBUG|^[0-9-]+T[0-9:+]+$'
if grep -Eqv "$BENIGN" "$WORK/bench.err"; then
  echo "Messages:"; grep -Ev "$BENIGN" "$WORK/bench.err" | sed 's/^/  /'
fi
