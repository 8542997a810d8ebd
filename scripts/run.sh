#!/bin/sh
# Installs what is needed, builds, and starts Meltrix. With --port DEVICE it talks to a real logger;
# without it, a simulated logger is started on a pseudo-terminal and Meltrix is attached to it.
# Without a display the program runs under xvfb-run for a short while and saves a screenshot.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
if [ "${SKIP_INSTALL:-0}" != 1 ]; then "$ROOT/scripts/install-deps.sh"; fi
"$ROOT/scripts/build.sh"

SIM_PID=
cleanup() { if [ -n "$SIM_PID" ]; then kill "$SIM_PID" 2>/dev/null || true; fi; }
trap cleanup EXIT INT TERM

ARGS="$*"
case " $ARGS " in
  *" --port "*) ;;
  *)
    LINK=${TMPDIR:-/tmp}/meltrix-sim-$$
    "$BUILD_DIR/meltrix-sim" --type "${SIM_TYPE:-7}" --id "${SIM_ID:-LAB-01}" --points "${SIM_POINTS:-1500}" \
      --link "$LINK" >/dev/null &
    SIM_PID=$!
    i=0
    while [ ! -e "$LINK" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    ARGS="--port $LINK $ARGS"
    echo "Simulated logger (type ${SIM_TYPE:-7}) on $LINK"
    ;;
esac

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  SHOT=${SCREENSHOT:-$ROOT/meltrix-screenshot.png}
  echo "No display: running under xvfb-run for ${HEADLESS_SECONDS:-8} s, screenshot in $SHOT"
  # shellcheck disable=SC2086
  xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD_DIR/meltrix" $ARGS \
    --quit-after "${HEADLESS_SECONDS:-8}" --screenshot "$SHOT"
else
  # shellcheck disable=SC2086
  "$BUILD_DIR/meltrix" $ARGS
fi
