#!/bin/sh
# Builds the Debian package meltrix_<version>_<arch>.deb from a Release build (build-release/, or
# $BUILD_DIR, kept between runs so that a second run only rebuilds what changed) and copies it to
# the top of the source tree (or $OUT_DIR). Runs lintian on it when lintian is installed (LINTIAN=0
# skips it).
# Compiler and linker flags come from dpkg-buildflags, as for any Debian package (hardening).
#   JOBS=2   build jobs
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-release}
OUT_DIR=${OUT_DIR:-$ROOT}
JOBS=${JOBS:-$(nproc)}

for tool in cpack dpkg-shlibdeps dpkg-buildflags; do
  if ! command -v "$tool" >/dev/null; then
    echo "package.sh: $tool is missing; run scripts/install-deps.sh" >&2
    exit 1
  fi
done

export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELTRIX_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

rm -f "$BUILD_DIR"/meltrix_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
mkdir -p "$OUT_DIR"
rm -f "$OUT_DIR"/meltrix_*.deb
for deb in "$BUILD_DIR"/meltrix_*.deb; do
  cp "$deb" "$OUT_DIR/"
  echo "$OUT_DIR/$(basename "$deb")"
done

if [ "${LINTIAN:-1}" = 1 ] && command -v lintian >/dev/null; then
  lintian --info "$OUT_DIR"/meltrix_*.deb || echo "package.sh: lintian reported errors" >&2
fi
