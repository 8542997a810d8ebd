#!/bin/bash
# Starts Meltrix RUNS times (default 200) against the simulated logger while two CPU-bound
# processes compete for the processor, and counts how each start ended. Not part of the test
# suite: it takes a quarter of an hour and loads the machine on purpose.
#
#   scripts/startup-under-load.sh [RUNS]
#
# Environment: BUILD_DIR (default build), DISPLAY_MODE offscreen, xvfb or both (default: both,
# alternating), QUIT_AFTER seconds per start (default 2), OUT folder for the results.
# Core dumps are enabled; where they land depends on /proc/sys/kernel/core_pattern, so every
# abnormal end is also caught by its exit status and kept with its standard error.
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
RUNS=${1:-200}
MODE=${DISPLAY_MODE:-both}
QUIT_AFTER=${QUIT_AFTER:-2}
OUT=${OUT:-$(mktemp -d /tmp/meltrix-startups-XXXXXX)}
mkdir -p "$OUT/home/config" "$OUT/home/data" "$OUT/abnormal"

for program in meltrix meltrix-sim; do
  [ -x "$BUILD_DIR/$program" ] || { echo "no $BUILD_DIR/$program: build first" >&2; exit 2; }
done

ulimit -c unlimited
echo "core dumps: ulimit -c $(ulimit -c), core_pattern $(cat /proc/sys/kernel/core_pattern)"

LOADERS=()
SIM_PID=
cleanup() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null
  for pid in "${LOADERS[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in 1 2; do
  nice -n 0 sh -c 'while :; do :; done' &
  LOADERS+=($!)
done
echo "load: pids ${LOADERS[*]}"

declare -A ENDS
abnormal=0
cd "$OUT" || exit 2
for run in $(seq 1 "$RUNS"); do
  type=$(( (run - 1) % 10 + 1 ))
  link="$OUT/link-$run"
  "$BUILD_DIR/meltrix-sim" --type "$type" --id "LOAD$run" --points 600 --link "$link" >/dev/null 2>&1 &
  SIM_PID=$!
  for _ in $(seq 1 100); do [ -e "$link" ] && break; sleep 0.05; done

  if [ "$MODE" = xvfb ] || { [ "$MODE" = both ] && [ $((run % 2)) = 0 ]; }; then
    how=xvfb
    command=(xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/meltrix")
  else
    how=offscreen
    command=(env QT_QPA_PLATFORM=offscreen "$BUILD_DIR/meltrix")
  fi
  started=$(date +%s.%N)
  MELTRIX_CONFIG_DIR="$OUT/home/config" XDG_DATA_HOME="$OUT/home/data" \
    timeout -k 5 60 "${command[@]}" --port "$link" --quit-after "$QUIT_AFTER" \
    >"$OUT/stdout" 2>"$OUT/stderr"
  status=$?
  seconds=$(echo "$(date +%s.%N) - $started" | bc)
  kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" 2>/dev/null
  SIM_PID=
  rm -f "$link"

  # 124/137: the time limit ended it; above 128: a signal (status - 128).
  case $status in
    0) end=exit0 ;;
    124 | 137) end=hung ;;
    *) if [ "$status" -gt 128 ]; then end="signal$((status - 128))"; else end="exit$status"; fi ;;
  esac
  # A clean exit that complained on standard error counts as abnormal too.
  if [ "$end" = exit0 ] && grep -qE "Sanitizer|runtime error|Segmentation|Abort|terminate called|[Ff]atal|wiring fault|ASSERT" "$OUT/stderr"; then end=exit0-stderr; fi
  ENDS[$end]=$(( ${ENDS[$end]:-0} + 1 ))
  printf '%d\t%s\ttype %d\t%s\t%.1f s\n' "$run" "$how" "$type" "$end" "$seconds" >>"$OUT/runs.tsv"
  if [ "$end" != exit0 ]; then
    abnormal=$((abnormal + 1))
    cp "$OUT/stderr" "$OUT/abnormal/run$run-$how-$end.stderr"
    echo "run $run ($how, type $type): $end after $seconds s" >&2
  fi
done

echo "runs: $RUNS, abnormal: $abnormal"
for end in "${!ENDS[@]}"; do echo "  $end: ${ENDS[$end]}"; done | sort
cores=$(find "$OUT" -maxdepth 2 -name 'core*' -type f | wc -l)
echo "core files in $OUT: $cores"
echo "details: $OUT/runs.tsv, $OUT/abnormal/"
[ "$abnormal" = 0 ]
