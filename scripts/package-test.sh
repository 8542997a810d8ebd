#!/bin/sh
# Builds the Debian package, installs it with apt-get, checks the installed program, desktop entry
# and metainfo, and removes the package again. Needs root. scripts/test.sh runs it (PACKAGE=0 skips).
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "package-test.sh: run as root (it installs and removes the package)" >&2
  exit 1
fi
OUT_DIR=$(mktemp -d "${TMPDIR:-/tmp}/meltrix-package.XXXXXX")
trap 'rm -rf "$OUT_DIR"' EXIT INT TERM

OUT_DIR=$OUT_DIR LINTIAN=0 sh "$ROOT/scripts/package.sh" >/dev/null
cd "$OUT_DIR"
DEB=$(ls ./meltrix_*.deb)
echo "== package test: $DEB"
dpkg-deb --info "$DEB" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\|Recommends\|Section\):/  &/p'
# Qt's own dialog words in the user's language come from this package.
if ! dpkg-deb -f "$DEB" Recommends | grep -qw qt6-translations-l10n; then
  echo "package-test.sh: the package does not recommend qt6-translations-l10n" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
VERSION=$(dpkg-deb -f "$DEB" Version)
METAINFO=$(dpkg-deb -c "$DEB" | sed -n 's#.* \./\(usr/share/metainfo/.*\.metainfo\.xml\)$#/\1#p')
status=0
check() {
  if "$@"; then echo "  ok: $*"; else echo "  FAILED: $*" >&2; status=1; fi
}
# Everything the package holds, under PREFIX: the installed system (empty) or a scratch root.
check_files() {
  prefix=$1
  (
    # The program, as a user without a display would start it.
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
    check sh -c "$prefix/usr/bin/meltrix --version | grep -qx 'meltrix $VERSION'"
    check sh -c "$prefix/usr/bin/meltrix --help | grep -q '^usage: meltrix'"
    if [ -x "$prefix/usr/bin/meltrix-cli" ]; then
      check sh -c "$prefix/usr/bin/meltrix-cli --help >/dev/null"
      # A report loads the drawing part from the installed library folder.
      check sh -c "MELTRIX_CONFIG_DIR='$OUT_DIR/config' XDG_DATA_HOME='$OUT_DIR/data' \
        '$prefix/usr/bin/meltrix-cli' report '$ROOT/tests/fixtures/files/type2.csv' -o '$OUT_DIR/report.pdf' >/dev/null"
    fi
    check sh -c "$prefix/usr/bin/meltrix-sim --help >/dev/null"
    exit $status
  ) || status=1
  check desktop-file-validate "$prefix/usr/share/applications/meltrix.desktop"
  check appstreamcli validate --no-net "$prefix$METAINFO"
  for file in /usr/share/meltrix/local.ini /usr/share/meltrix/english.lng \
    /usr/share/icons/hicolor/scalable/apps/meltrix.svg /usr/share/man/man1/meltrix.1.gz \
    /usr/share/mime/packages/meltrix.xml; do
    check test -f "$prefix$file"
  done
}

# Installed, not merely removed with its settings left behind.
if dpkg-query -W -f='${Status}' meltrix 2>/dev/null | grep -q ' installed$'; then
  # The user's own installation stays as it is: the package is checked unpacked instead.
  echo "package-test.sh: meltrix is installed here; checking the package unpacked in a scratch root" \
    "instead of installing it (remove meltrix to test installing and removing it too)"
  dpkg-deb -x "$DEB" "$OUT_DIR/root"
  check_files "$OUT_DIR/root"
  exit $status
fi
apt-get install -y -qq "$DEB" >/dev/null
check_files ""
apt-get remove -y -qq meltrix >/dev/null
check test ! -e /usr/bin/meltrix
exit $status
