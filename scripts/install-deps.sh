#!/bin/sh
# Installs every Debian 12 package that building, running and testing Meltrix needs.
set -eu
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: run as root (or through sudo)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  g++ cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev \
  libqcustomplot-dev libpng-dev zlib1g-dev libxlsxwriter-dev \
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev \
  clang-14 libclang-rt-14-dev clang-format \
  xvfb xauth x11-utils fonts-dejavu-core \
  qt6-qpa-plugins libqt6svg6 qt6-translations-l10n poppler-utils \
  locales \
  libqt6sql6-sqlite libqt6sql6-psql postgresql postgresql-common \
  dpkg-dev file desktop-file-utils appstream \
  python3 python3-pandas \
  >/dev/null
# LibreOffice without its desktop parts: the tests open the spreadsheet exports in it, as an office
# user would (about 550 MB and 20 s on top of the rest).
apt-get install -y -qq --no-install-recommends libreoffice-calc-nogui >/dev/null
# A comma-decimal locale: the tests check that data files keep full stops under it.
sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
locale-gen >/dev/null
