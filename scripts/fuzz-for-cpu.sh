#!/bin/sh
# Runs one fuzz target until it has used CPU_SECONDS of CPU time, then stops it
# with SIGINT so libFuzzer prints its final figures. CPU time, not wall time:
# on a shared machine a wall-time limit says little about how deep a run went.
# The time limit per input is long: at nice 19 beside builds one input can wait minutes for a core.
# usage: scripts/fuzz-for-cpu.sh BUILD_DIR TARGET CPU_SECONDS WORK_DIR [libFuzzer options]
set -eu
build=$1 target=$2 budget=$3 work=$4
shift 4
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work/corpus" "$work/artifacts" "$work/data" "$work/config"
cp -n "$here/fuzz/corpus/$target"/* "$work/corpus/" 2>/dev/null || true
XDG_DATA_HOME="$work/data" MELTRIX_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen \
  "$build/fuzz/$target" -detect_leaks=0 -timeout=600 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" >"$work/log" 2>&1 &
pid=$!
tick=$(getconf CLK_TCK)
while kill -0 "$pid" 2>/dev/null; do
  sleep 10
  # fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks
  used=$(awk -v t="$tick" '{ print int(($14 + $15) / t) }' "/proc/$pid/stat" 2>/dev/null) || break
  [ -n "$used" ] || break
  echo "$used" >"$work/cpu"
  if [ "$used" -ge "$budget" ]; then
    kill -INT "$pid" 2>/dev/null || true
    break
  fi
done
wait "$pid" || true
echo "$target: $(cat "$work/cpu") CPU seconds" >>"$work/log"
