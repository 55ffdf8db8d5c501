#!/usr/bin/env bash
# Regenerates docs/screenshot.png: starts the program on a private X
# display with a private JACK server and an empty settings store, plays a
# few chords into it and captures its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh imagemagick xdotool
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target fretlane play_chords

. scripts/private-session.sh
start_private_session shot

mkfifo "$work/player"
build/tests/play_chords >"$work/player" 2>&1 &
pids+=($!)
exec 4<"$work/player"
read -r _ <&4  # ports ready

build/fretlane >"$work/fretlane.log" 2>&1 &
pids+=($!)
# The title carries the version the program was built with (from project()).
version=$(build/fretlane --version | awk '{print $2}')
title="Fretlane - $(cut -d. -f1,2 <<<"$version")"
window=$(xdotool search --sync --name "$title" | head -1)
read -r _ <&4  # played
sleep 0.5
mkdir -p docs
import -window "$window" docs/screenshot.png
echo "wrote docs/screenshot.png"
