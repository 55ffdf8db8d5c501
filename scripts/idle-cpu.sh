#!/usr/bin/env bash
# Prints the idle CPU of the program: CPU seconds per wall second while it
# sits with its ports open and nothing is played, on a private JACK server
# (dummy driver, 48 kHz, 256 frames) and a private X display; and its
# threads' wake-ups meanwhile: how many threads woke about once a JACK
# period, and how often all the others woke together. Not a test.
#   scripts/idle-cpu.sh [seconds, default 30] [program, default build/fretlane]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
program=${2:-build/fretlane}

. scripts/private-session.sh
start_private_session idle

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
# "thread-id times-run" for every thread: the third field of schedstat.
runs() { for t in /proc/"$pid"/task/*; do echo "${t##*/} $(cut -d' ' -f3 "$t/schedstat")"; done; }
before=$(ticks)
runs >"$work/runs.before"
sleep "$seconds"
after=$(ticks)
runs >"$work/runs.after"
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
  'BEGIN { printf "idle CPU: %.4f CPU s/s over %d s\n", t / hz / s, s }'
# A thread woken at least every other period counts as woken each cycle.
awk -v s="$seconds" -v cycles=$((48000 / 256)) '
  NR == FNR { before[$1] = $2; next }
  { rate = ($2 - before[$1]) / s
    if (rate >= cycles / 2) each++; else rest += rate }
  END { printf "threads woken each JACK cycle: %d; all other threads together: %.2f wake-ups/s\n",
        each, rest }' "$work/runs.before" "$work/runs.after"
