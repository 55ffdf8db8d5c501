#!/usr/bin/env bash
# Prints the idle CPU of the program: CPU seconds per wall second while it
# sits with its ports open and nothing is played, on a private JACK server
# (dummy driver, 48 kHz, 256 frames) and a private X display. Not a test.
#   scripts/idle-cpu.sh [seconds, default 30] [program, default build/fretlane]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
program=${2:-build/fretlane}

work=$(mktemp -d)
pids=()
cleanup() {
  # The JACK server (the first) before its clients: jackd stopped just as
  # they die can die itself, of SIGPIPE, without freeing its registry slot.
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[0]}" 2>/dev/null || true
    wait "${pids[0]}" 2>/dev/null || true
  fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A name of this checkout's own, the same every run: JACK frees the registry
# slot (of eight) of a server that was killed outright only when one of the
# same name starts. The server also ends if this shell is killed.
JACK_DEFAULT_SERVER="fretlane-idle-$(pwd | cksum | cut -d' ' -f1)"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1
export HOME="$work" XDG_CONFIG_HOME="$work/.config" NO_AT_BRIDGE=1
setpriv --pdeathsig TERM jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
read -r display <"$work/display"
export DISPLAY=":$display"

# A guitar and a receiver to connect to, as on a musician's machine.
mkfifo "$work/ports"
build/tests/play_chords --idle >"$work/ports" 2>/dev/null &
pids+=($!)
exec 4<"$work/ports"
read -r _ <&4

"$program" >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
sleep 3  # start-up is not idle
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.4f CPU s/s over %d s\n", t / hz / s, s }'
