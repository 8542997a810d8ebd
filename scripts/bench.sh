#!/bin/sh
# Builds the benchmarks in Release (build-bench/, or $BUILD_DIR) and runs them on the offscreen
# platform with a desktop-sized screen, and the live share, start-up and peak memory also under
# Xvfb; then prints every figure next to its target, and the scale rows with their cost per record.
#   REPETITIONS=5   repetitions of each in-process benchmark (median, least and most are printed)
#   CPU_SECONDS=20  length of the throttled download whose CPU share is measured
#   DIAG=1          also run the what-if cases that show where the chart's time goes
#   JOBS=2          build jobs
#   SCREEN=1920x1080  the screen of the offscreen platform and of Xvfb
# Wall-clock figures depend on what else the machine is doing: the load average is printed with
# the table, and the CPU time of each case stands beside its wall time. Each target says whether
# it is judged on CPU time or on the wall time (a wait); a CPU row's verdict does not move with the
# machine's load, and its wall time over the target is printed as information.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
JOBS=${JOBS:-2}
REPETITIONS=${REPETITIONS:-5}
CPU_SECONDS=${CPU_SECONDS:-20}
SCREEN=${SCREEN:-1920x1080}

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELTRIX_BENCH=ON -DMELTRIX_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target meltrix meltrix-sim meltrix-cli meltrix_bench meltrix_bench_e2e meltrix_bench_startup \
  meltrix_bench_trivial_window meltrix_bench_bare_window

WORK=$(mktemp -d "${TMPDIR:-/tmp}/meltrix-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM
# Offscreen's own screen is 800x600, which shrinks the window and its chart below what a user
# sees; the platform reads a screen of a desktop's size from this file.
printf '{ "screens": [ { "name": "bench", "x": 0, "y": 0, "width": %s, "height": %s, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }\n' \
  "${SCREEN%x*}" "${SCREEN#*x}" >"$WORK/screen.json"
export QT_QPA_PLATFORM="offscreen:configfile=$WORK/screen.json"
export MELTRIX_BENCH_TMP="$WORK"
export MELTRIX_CONFIG_DIR="$WORK/config"
export XDG_DATA_HOME="$WORK/data"
export MELTRIX_BENCH_FIGURES="$WORK/figures"
: >"$MELTRIX_BENCH_FIGURES"
LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
STAT_BEFORE=$(head -1 /proc/stat)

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
for mode in download "cpu $CPU_SECONDS" startup memory cli-scale; do
  echo "== end to end: $mode"
  # shellcheck disable=SC2086
  "$BUILD_DIR/meltrix_bench_e2e" $mode 2>>"$WORK/bench.err" || echo "   ($mode failed; see the messages below)"
done
echo "== under Xvfb ($SCREEN): live readings at 1 Hz, start-up, peak memory"
if command -v xvfb-run >/dev/null; then
  # shellcheck disable=SC2016
  xvfb-run -a -s "-screen 0 ${SCREEN}x24" sh -c 'export QT_QPA_PLATFORM=xcb; e2e=$1; seconds=$2
    "$e2e" live-share "$seconds" || echo "   (live-share failed)"
    "$e2e" startup display || echo "   (startup under Xvfb failed)"
    "$e2e" memory display || echo "   (memory under Xvfb failed)"' sh "$BUILD_DIR/meltrix_bench_e2e" "$CPU_SECONDS" \
    2>>"$WORK/bench.err" || echo "   (xvfb-run failed)"
else
  echo "   (xvfb-run is not installed: sh scripts/install-deps.sh)"
fi
if [ "${DIAG:-0}" = 1 ]; then
  echo "== end to end: cpu-diag"
  "$BUILD_DIR/meltrix_bench_e2e" cpu-diag "$CPU_SECONDS" 2>>"$WORK/bench.err" || echo "   (cpu-diag failed)"
fi
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)
# How busy all the cores were over the run, and how much time the hypervisor took: CPU times
# stay near their quiet values while cores are free, but a machine with no idle core shares its
# caches and memory with every benchmark.
BUSY=$(printf '%s\n%s\n' "$STAT_BEFORE" "$(head -1 /proc/stat)" | awk '
  { total = 0; for (i = 2; i <= NF; ++i) total += $i; t[NR] = total; idle[NR] = $5 + $6; steal[NR] = $9 }
  END { d = t[2] - t[1]; if (d <= 0) { print "?"; exit }
        printf "%.0f %% of all cores busy, %.1f %% stolen", 100 * (1 - (idle[2] - idle[1]) / d), 100 * (steal[2] - steal[1]) / d }')

# id | what is measured | target (upper limit; "-" for context) | unit of the target | what the
# verdict is taken on: cpu (the CPU time of the work: what else the machine runs does not move
# it, so a wall-time excess beside it is information only), wall (a wait the user sits through),
# mem (peak resident memory)
TARGETS=$(cat <<'EOF'
parse_store_d_line|parse + store one "d" line, 5 channels, with its progress text|5|us|cpu
parse_store_d_line_no_window|  the same, no window taking part|-|us|cpu
download_type1_unthrottled|download 32,400 values, 1 ch (32,400 lines), pty, from Start|3|s|wall
download_type1_until_command|  Start (Ctrl+D) to "D" at the logger|100|ms|wall
download_type1_wire_38400|  its time on a 38400-baud wire (from the byte count)|-|s|wall
download_type1_wire_ratio|  wire time / unthrottled time|-|x|wall
download_type7_unthrottled|download 32,400 values, 5 ch (6,480 lines), pty, from Start|3|s|wall
download_type7_until_command|  Start (Ctrl+D) to "D" at the logger|100|ms|wall
download_type7_wire_38400|  its time on a 38400-baud wire (from the byte count)|-|s|wall
download_type7_wire_ratio|  wire time / unthrottled time|-|x|wall
download_cpu_share_38400|CPU share of the program, download at 38400 baud (1 ch)|1.5|%|cpu
diag_download_cpu_share_38400_message_line_hidden|  what-if: message line never repainted|-|%|cpu
diag_download_cpu_share_38400_message_line_frameless|  what-if: message line drawn without a frame|-|%|cpu
chart_redraw|chart redraw 5 x 32,400 points (solid, dashed, dots), painted|20|ms|cpu
chart_redraw_minimal_qcustomplot|  a bare QCustomPlot, same curves, pens and size|-|ms|cpu
chart_redraw/chart_redraw_minimal_qcustomplot|  chart redraw / bare QCustomPlot, medians measured apart|-|x|cpu
chart_redraw_fair_ratio|  chart redraw / bare QCustomPlot, measured by turns (per repetition)|1.2|x|cpu
chart_replot_unchanged|  one replot of that chart alone, nothing changed|-|ms|cpu
diag_chart_redraw_without_paint|  what-if: the redraw without its replot (data to the chart)|-|ms|cpu
diag_chart_replot_dashed_no_dots|  what-if: replot without the dots|-|ms|cpu
diag_chart_replot_solid_with_dots|  what-if: replot with every line solid|-|ms|cpu
diag_chart_replot_solid_no_dots|  what-if: replot solid, without dots|-|ms|cpu
diag_chart_replot_dashed_pixmap_dots|  what-if: replot with pixmap dots|-|ms|cpu
diag_chart_replot_dashed_aliased_dots|  what-if: replot with aliased dots|-|ms|cpu
chart_pan|pan replot of the full chart (one drag step), painted|16|ms|cpu
chart_zoom|zoom replot of the full chart (one wheel notch), painted|16|ms|cpu
cursor_move|cursor moved one record with its read-out, painted|2|ms|cpu
statistics_5x32400|statistics of 5 x 32,400 records with limits (one pass)|2|ms|cpu
statistics_panel_two_zooms|  statistics and panel text after two zooms (both)|-|ms|cpu
table_rebuild|table rebuild, 32,400 rows, painted|100|ms|cpu
table_scroll_page|table scroll by one page, painted (one frame)|16|ms|cpu
table_scroll_jump|table scrollbar jump to unseen rows, painted|16|ms|cpu
file_save|save a 32,400-record file (5 channels)|100|ms|cpu
file_read|read a 32,400-record file (store, layout, chart data)|100|ms|cpu
live_reading_10800_call|live reading no. 10,800 (5 ch): the reading itself, back to back (warm)|1|ms|cpu
live_reading_10800_gui_thread|  plus the chart replot it causes (GUI-thread CPU, after a pause)|-|ms|cpu
live_reading_10800_fair_qt|  fair floor: stock Qt, same visible work (8 edits, 10 cells, indicator, 5 dots)|-|ms|cpu
live_reading_10800_gui_thread/live_reading_10800_fair_qt|  live reading / that fair floor, medians measured apart|-|x|cpu
live_reading_10800_fair_ratio|  live reading / that fair floor, measured by turns (per repetition)|1.2|x|cpu
live_reading_10800_shown_only|  what it shows alone: read-outs, message line, statistics|-|ms|cpu
live_reading_10800_minimal_qt|  the old floor: seven line edits given new numbers, same pause|-|ms|cpu
live_reading_10800_gui_thread/live_reading_10800_minimal_qt|  live reading / that old floor|-|x|cpu
xvfb_live_cpu_share_1hz|CPU share of the program, one live reading a second, under Xvfb|1|%|cpu
diag_live_replot_10800|  what-if: that replot alone|-|ms|cpu
diag_live_replot_10800_aliased_dots|  what-if: that replot, aliased dots|-|ms|cpu
diag_live_replot_10800_square_dots|  what-if: that replot, square dots|-|ms|cpu
diag_live_replot_10800_pixmap_dots|  what-if: that replot, pixmap dots|-|ms|cpu
archive_list_2000_sqlite|archive of 2,000 recordings (20 million values), SQLite: list all|50|ms|wall
archive_filter_2000_sqlite|  filter by logger and time|50|ms|wall
archive_open_32400_sqlite|  open a 32,400-record, 5-channel recording into the store|100|ms|wall
archive_stitch_year_sqlite|  stitch one logger's year (52 overlapping downloads)|300|ms|wall
archive_import_1000_sqlite|  import 1,000 data files|30|s|wall
archive_list_2000_postgresql|the same archive on PostgreSQL (this machine): list all|50|ms|wall
archive_filter_2000_postgresql|  filter by logger and time|50|ms|wall
archive_open_32400_postgresql|  open a 32,400-record, 5-channel recording into the store|100|ms|wall
archive_stitch_year_postgresql|  stitch one logger's year (52 overlapping downloads)|300|ms|wall
archive_import_1000_postgresql|  import 1,000 data files|30|s|wall
compare_open_50x32400|compare 50 loggers x 32,400 records: files to window painted|1000|ms|wall
compare_redraw_50x32400|  redraw of the 50 curves, painted|-|ms|cpu
compare_redraw_bare_qcustomplot|  a bare QCustomPlot, same 50 curves, pens and size|-|ms|cpu
compare_redraw_fair_ratio|  redraw / bare QCustomPlot, measured by turns (per repetition)|1.2|x|cpu
compare_pan_50x32400|  pan replot of the 50 curves (one drag step), painted|16|ms|cpu
compare_pan_50x32400_step|    every single drag step of all repetitions (median, least, most)|-|ms|cpu
compare_zoom_50x32400|  zoom replot of the 50 curves (one wheel notch), painted|16|ms|cpu
compare_zoom_50x32400_step|    every single wheel step of all repetitions (median, least, most)|-|ms|cpu
compare_spread_50x32400|  figures of every logger and the spread at every moment|100|ms|cpu
table_print_pdf|print 32,400 table rows (463 pages) to PDF|3|s|cpu
report_pdf_32400|report of 32,400 records, 5 ch, limits crossed, to PDF (510 pages)|1.5|s|cpu
xvfb_startup_to_main_window|start-up under Xvfb: process start to main window painted|500|ms|wall
xvfb_startup_bare_main_window|  the main window's layout alone, the same way|-|ms|wall
xvfb_startup_ratio_to_bare_main_window|  start-up / that bare main window (run by run)|-|x|cpu
startup_to_main_window|start-up offscreen: process start to main window painted|-|ms|wall
startup_bare_main_window|  the main window's layout alone, nothing of the program behind it|-|ms|cpu
startup_ratio_to_bare_main_window|  start-up / that bare main window (run by run)|1.1|x|cpu
startup_trivial_qt_window|  a trivial Qt window, the same way|-|ms|cpu
startup_ratio_to_trivial_window|  start-up / trivial Qt window (run by run)|-|x|cpu
startup_bare_main_window_without_chart|  that layout with its chart hidden (never replotted or painted)|-|ms|cpu
startup_bare_without_chart_ratio_to_trivial_window|  that chartless layout / trivial Qt window (run by run)|-|x|cpu
startup_whole_run_quit_after_0.01|  meltrix --quit-after 0.01, spawn to exit|-|ms|wall
xvfb_peak_resident_full_store|peak resident memory of the program under Xvfb, full store charted and tabled|150|MiB|mem
peak_resident_full_store|  the same in-process, offscreen|-|MiB|mem
EOF
)

echo
echo "== Meltrix benchmarks   (load average before: $LOAD_BEFORE, after: $LOAD_AFTER; $(nproc) cores; $BUSY)"
echo "   Each verdict is taken on the figure its row names: cpu rows on CPU time (a wall-time excess"
echo "   beside one is information only), wall rows on the wait, mem rows on the peak."
printf '%s\n' "$TARGETS" | awk -F'|' -v figures="$MELTRIX_BENCH_FIGURES" '
  function scale(unit) {
    if (unit == "s") return 1000; if (unit == "ms") return 1; if (unit == "us") return 0.001;
    if (unit == "ns") return 0.000001; return 0
  }
  function range(lo, hi) {
    if (lo == "-") return ""
    return (lo + 0 <= hi + 0) ? sprintf("[%.3g-%.3g]", lo, hi) : sprintf("[%.3g-%.3g]", hi, lo)
  }
  # A figure without a CPU column is a CPU measure itself (a share, a thread-CPU time) or a wait:
  # its basis says which.
  function row(what, v, lo, hi, u, c, clo, chi, limit, tunit, basis,   verdict, judged) {
    verdict = ""
    if (limit != "-") {
      judged = (basis == "cpu" && c != "-") ? c : v
      verdict = (judged + 0 < limit + 0 || (tunit == "x" && judged + 0 <= limit + 0)) ? "ok" : "MISS"
      if (basis == "cpu" && c != "-" && v + 0 >= limit + 0) verdict = verdict " (wall over: information)"
    }
    printf "%-64s %9.4g %-3s %-17s %9s %-17s %11s %-4s %s\n", what, v, u, range(lo, hi),
           (c == "-" ? "" : sprintf("%.4g", c)), range(clo, chi), (limit == "-" ? "" : (tunit == "x" ? "<= " : "< ") limit " " tunit),
           basis, verdict
  }
  BEGIN {
    while ((getline line < figures) > 0) {
      n = split(line, f, " ")
      if (f[1] != "FIGURE") continue
      id = f[2]; value[id] = f[3]; unit[id] = f[4]
      cpu[id] = (n >= 5 ? f[5] : "-"); lo[id] = (n >= 7 ? f[6] : "-"); hi[id] = (n >= 7 ? f[7] : "-")
      clo[id] = (n >= 9 ? f[8] : "-"); chi[id] = (n >= 9 ? f[9] : "-")
    }
    printf "%-64s %13s %-17s %9s %-17s %11s %-4s %s\n", "figure", "median", "[min-max]", "cpu", "[min-max]",
           "target", "on", "verdict"
  }
  {
    id = $1; what = $2; limit = $3; tunit = $4; basis = $5
    if (split(id, pair, "/") == 2) {
      # A ratio of two figures measured apart: medians over medians, and the widest it can be,
      # least over most and most over least (least over least need not even hold the median).
      a = pair[1]; b = pair[2]
      if (!(a in value) || !(b in value) || value[b] + 0 == 0) { printf "%-64s %9s\n", what, "-"; next }
      cr = (cpu[a] == "-" || cpu[b] == "-" || cpu[b] + 0 == 0) ? "-" : cpu[a] / cpu[b]
      crl = (cr == "-" || chi[b] + 0 == 0) ? "-" : clo[a] / chi[b]
      crh = (cr == "-" || clo[b] + 0 == 0) ? "-" : chi[a] / clo[b]
      row(what, value[a] / value[b], lo[a] / hi[b], hi[a] / lo[b], "x", cr, crl, crh, limit, tunit, basis)
      next
    }
    if (!(id in value)) {
      if (id !~ /^diag_/) printf "%-64s %13s %-17s %9s %-17s %11s %-4s %s\n", what, "-", "", "", "",
                                 (limit == "-" ? "" : (tunit == "x" ? "<= " : "< ") limit " " tunit), basis, "not run"
      next
    }
    v = value[id]; u = unit[id]; c = cpu[id]; l = lo[id]; h = hi[id]; cl = clo[id]; ch = chi[id]
    # Times in the unit of the target.
    if (scale(u) > 0 && scale(tunit) > 0) {
      k = scale(u) / scale(tunit); v *= k; if (l != "-") { l *= k; h *= k }
      if (c != "-") { c *= k; cl *= k; ch *= k }
      u = tunit
    }
    row(what, v, l, h, u, c, cl, ch, limit, tunit, basis)
  }'
echo
echo "== Scale: each step at 1,000 to 32,400 records (5 channels; the command-line download 1 channel)"
echo "   cost per record on CPU time; \"grows\" marks a per-record cost over 1.25x the step before it"
awk -v figures="$MELTRIX_BENCH_FIGURES" '
  BEGIN {
    while ((getline line < figures) > 0) {
      n = split(line, f, " ")
      if (f[1] != "FIGURE" || f[2] !~ /^scale_/) continue
      wall[f[2]] = f[3]; cpu[f[2]] = (n >= 5 ? f[5] : "-"); unit[f[2]] = f[4]
    }
    split("file_save file_read chart_redraw table_rebuild cli_download", steps, " ")
    split("1000 4000 16000 32400", sizes, " ")
    printf "%-16s %8s %11s %11s %15s %10s\n", "step", "records", "wall ms", "cpu ms", "cpu us/record", "vs before"
    for (s = 1; s <= 5; ++s) {
      previous = 0
      for (z = 1; z <= 4; ++z) {
        id = "scale_" steps[s] "_" sizes[z]
        if (!(id in wall)) { printf "%-16s %8s %11s\n", steps[s], sizes[z], "not run"; continue }
        k = (unit[id] == "us") ? 0.001 : (unit[id] == "s") ? 1000 : 1
        c = (cpu[id] == "-") ? wall[id] * k : cpu[id] * k
        per = 1000 * c / sizes[z]
        growth = (previous > 0) ? sprintf("%.2fx%s", per / previous, per > 1.25 * previous ? " grows" : "") : ""
        printf "%-16s %8s %11.3f %11.3f %15.3f %10s\n", steps[s], sizes[z], wall[id] * k, c, per, growth
        previous = per
      }
    }
  }'
echo
grep '^NOTE' "$MELTRIX_BENCH_FIGURES" | awk '!seen[$0]++' | sed 's/^NOTE /  /' || true
# Qt's offscreen notices and the benchmark library's banner are expected; anything else is shown.
BENIGN='does not support|XDG_RUNTIME_DIR|^Running |^Run on |^Load Average|^CPU Caches:|^ +L[123] |Library was built as DEBUG|^[0-9-]+T[0-9:+]+$'
if grep -Eqv "$BENIGN" "$WORK/bench.err"; then
  echo "Messages:"; grep -Ev "$BENIGN" "$WORK/bench.err" | sed 's/^/  /'
fi
