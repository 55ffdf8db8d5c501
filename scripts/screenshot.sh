#!/usr/bin/env bash
# Regenerates docs/screenshot.png (or writes FILE): starts the program on a
# private X display with a private JACK server and a settings store that
# names only the receiver, plays a few chords into it and captures its
# window. GDK_SCALE, GDK_DPI_SCALE and GTK_THEME are passed on, to judge the
# window at other scales and in a dark theme.
# Usage: scripts/screenshot.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh imagemagick xdotool
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target fretlane play_chords

. scripts/private-session.sh
start_private_session shot

out=${1:-docs/screenshot.png}
case $out in /*) ;; *) out="$PWD/$out" ;; esac

# The player's earlier choice of receiver: no output opens unchosen.
mkdir -p "$XDG_CONFIG_HOME"
printf 'OutputPort=Screenshot Receiver:receiver\n' >"$XDG_CONFIG_HOME/Fretlane.conf"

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
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "wrote $out"
