#!/usr/bin/env bash
# Regenerates docs/screenshot.png: starts the program on a private X
# display with a private JACK server and an empty settings store, plays a
# few chords into it and captures its window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh imagemagick xdotool
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target fretlane play_chords

work=$(mktemp -d)
pids=()
cleanup() {
  # The JACK server (the first) before its clients: jackd stopped just as
  # they die can die itself, of SIGPIPE, without freeing its registry slot.
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[0]}" 2>/dev/null || true
    wait "${pids[0]}" 2>/dev/null || true
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A name of this checkout's own, the same every run: JACK frees the registry
# slot (of eight) of a server that was killed outright only when one of the
# same name starts. The server also ends if this shell is killed.
JACK_DEFAULT_SERVER="fretlane-shot-$(pwd | cksum | cut -d' ' -f1)"
export JACK_DEFAULT_SERVER
export HOME="$work" XDG_CONFIG_HOME="$work/.config" NO_AT_BRIDGE=1
unset SESSION_MANAGER

setpriv --pdeathsig TERM jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r display <&3
export DISPLAY=":$display"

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
