#!/usr/bin/env bash
# Regenerates docs/screenshot.png (or writes FILE): starts the program on a
# private X display with a private JACK server and a settings store that
# names only the receiver, plays a few chords into it and captures its
# window once the last chord has reached the receiver and the window has
# stopped changing. GDK_SCALE, GDK_DPI_SCALE and GTK_THEME are passed on, to
# judge the window at other scales and in a dark theme. With --learn it shows
# learning the guitar instead: Ctrl+L, then the open strings of a drop-D
# guitar on channels 11 to 16.
# Usage: scripts/screenshot.sh [--learn] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh imagemagick xdotool
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target fretlane play_chords park_pointer

. scripts/private-session.sh
start_private_session shot

learn=
if [ "${1:-}" = --learn ]; then
  learn=--learn
  shift
fi
out=${1:-docs/screenshot.png}
case $out in /*) ;; *) out="$PWD/$out" ;; esac

# The player's earlier choice of receiver: no output opens unchosen.
mkdir -p "$XDG_CONFIG_HOME"
printf 'OutputPort=Screenshot Receiver:receiver\n' >"$XDG_CONFIG_HOME/Fretlane.conf"

mkfifo "$work/player" "$work/go"
build/tests/play_chords $learn <"$work/go" >"$work/player" 2>&1 &
pids+=($!)
exec 5>"$work/go" 4<"$work/player"
read -r _ <&4  # ports ready

build/fretlane >"$work/fretlane.log" 2>&1 &
pids+=($!)
# The title carries the version the program was built with (from project()).
version=$(build/fretlane --version | awk '{print $2}')
title="Fretlane - $(cut -d. -f1,2 <<<"$version")"
window=$(xdotool search --sync --name "$title" | head -1)
# The pointer rests away from the window: a tooltip shown under it would be
# captured over the window.
build/tests/park_pointer
if [ -n "$learn" ]; then
  read -r _ <&4  # connected
  xdotool windowfocus --sync "$window" key ctrl+l
  sleep 1  # the key on its way to the window: notes before it would be played
  echo go >&5
fi
read -r _ <&4  # played: the last chord was sent, so it is on its way to the grid
mkdir -p "$(dirname "$out")"
# The window has shown everything once two captures in a row are the same.
import -window "$window" "$work/before.png"
for _ in $(seq 100); do
  sleep 0.1
  import -window "$window" "$out"
  if [ "$(compare -metric AE "$work/before.png" "$out" null: 2>&1 || true)" = 0 ]; then
    echo "wrote $out"
    exit 0
  fi
  mv "$out" "$work/before.png"
done
echo "screenshot: the window kept changing; the last capture is in $out" >&2
mv "$work/before.png" "$out"
exit 1
