#!/bin/sh
# Renders the PNG sizes of the application icon from desktop/icons/meltrix.svg. Run after changing
# the SVG and commit the PNGs (needs rsvg-convert: apt-get install librsvg2-bin).
set -eu
DIR=$(cd "$(dirname "$0")/../desktop/icons" && pwd)
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$DIR/meltrix.svg" -o "$DIR/meltrix-$size.png"
done
