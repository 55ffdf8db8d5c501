#!/bin/sh
# Regenerate the application icon PNGs and the Windows .ico from
# resources/fretlane.svg. Needs rsvg-convert (librsvg2-bin) and
# ImageMagick's convert.
set -eu

cd "$(dirname "$0")/../resources"

sizes="128 48 32 24 16"
pngs=""
for n in $sizes; do
    rsvg-convert -w "$n" -h "$n" fretlane.svg -o "fretlane-$n.png"
    pngs="$pngs fretlane-$n.png"
done

# Force 32-bit RGBA entries so every size keeps its alpha channel.
# shellcheck disable=SC2086
convert $pngs -type TrueColorAlpha fretlane.ico

echo "icons written to $(pwd)"
