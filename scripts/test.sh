#!/bin/sh
# Installs what is needed, builds, and runs every test; then the same under AddressSanitizer and
# UndefinedBehaviorSanitizer (skip that part with SANITIZE=0), and the Debian package: built from a
# Release build, installed, checked and removed again (skip with PACKAGE=0; needs root).
# The archive's PostgreSQL cases are the ctest test archive_postgresql: scripts/with-postgresql.sh
# runs them under pg_virtualenv, which creates, starts, stops and drops a throw-away cluster.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ "${SKIP_INSTALL:-0}" != 1 ]; then "$ROOT/scripts/install-deps.sh"; fi
export QT_QPA_PLATFORM=offscreen
JOBS=${JOBS:-$(nproc)}

# Every C++ file as clang-format writes it (skip with FORMAT_CHECK=0).
if [ "${FORMAT_CHECK:-1}" = 1 ]; then sh "$ROOT/scripts/format-check.sh"; fi

BUILD_DIR=$ROOT/build "$ROOT/scripts/build.sh"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS"

if [ "${PACKAGE:-1}" = 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    JOBS=$JOBS sh "$ROOT/scripts/package-test.sh"
  else
    echo "test.sh: package test skipped (not root)"
  fi
fi

if [ "${SANITIZE:-1}" = 1 ]; then
  BUILD_DIR=$ROOT/build-asan BUILD_TYPE=Debug "$ROOT/scripts/build.sh" -DMELTRIX_SANITIZE=ON
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$JOBS"
fi
