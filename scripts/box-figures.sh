#!/usr/bin/env bash
# Prints fretlaned's figures: its resident memory (anonymous and file pages,
# the shared memory JACK maps aside), its threads' wake-ups while it sits
# connected with nobody playing, and the time from its start to both ports
# connected. Not a test.
#   scripts/box-figures.sh [seconds, default 10]
# Here: on a private JACK server (dummy driver, 48 kHz, 256 frames), between
# a guitar and a receiver of its own; then, in the ALSA guest
# (scripts/alsa-guest.sh), on the real sequencer, between snd-seq-dummy's
# ports. "--world alsa" (or jack) runs one world only, where it is called.
set -euo pipefail
cd "$(dirname "$0")/.."
world=
if [ "${1:-}" = "--world" ]; then
  world=$2
  shift 2
fi
seconds=${1:-10}
program=build/fretlaned

# "pid" -> the figures of the running program, once it is connected.
figures() {
  local pid=$1
  awk '/^(RssAnon|RssFile|RssShmem):/ { kb[$1] = $2 }
    END { printf "resident: %.1f MB (anonymous %.1f MB, file %.1f MB; shared memory aside: %.1f MB)\n",
          (kb["RssAnon:"] + kb["RssFile:"]) / 1024, kb["RssAnon:"] / 1024,
          kb["RssFile:"] / 1024, kb["RssShmem:"] / 1024 }' "/proc/$pid/status"
  # "thread-name switches" for every thread: voluntary and not.
  switches() {
    for t in /proc/"$pid"/task/*; do
      printf '%s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm")" \
        "$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$t/status")"
    done
  }
  switches >"$work/switches.before"
  sleep "$seconds"
  switches >"$work/switches.after"
  awk -v s="$seconds" '
    NR == FNR { before[$1] = $3; next }
    { rate = ($3 - before[$1]) / s; all += rate
      printf "  thread %-16s %8.2f wake-ups/s\n", $2, rate }
    END { printf "idle wake-ups over %d s: %.2f/s in all\n", s, all }' \
    "$work/switches.before" "$work/switches.after"
}

# Starts fretlaned with the ports $1 and $2 chosen; prints how long it took
# to connect both, then its figures.
run() {
  "$program" --config "$work/box.conf" --input "$1" --output "$2" >/dev/null
  local start end pid
  start=$(date +%s%N)
  "$program" --config "$work/box.conf" 2>"$work/log" &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 2000); do
    [ "$(grep -c '^Connected the' "$work/log" || true)" -ge 2 ] && break
    sleep 0.005
  done
  end=$(date +%s%N)
  if [ "$(grep -c '^Connected the' "$work/log" || true)" -lt 2 ]; then
    echo "box-figures: fretlaned did not connect:" >&2
    cat "$work/log" >&2
    exit 1
  fi
  awk -v ns=$((end - start)) 'BEGIN { printf "start to connected: %.0f ms\n", ns / 1e6 }'
  sleep 1  # start-up is not idle
  figures "$pid"
  kill "$pid"
  wait "$pid"
}

case "$world" in
  "")
    echo "== fretlaned under JACK (private jackd, 48 kHz, 256 frames)"
    "$0" --world jack "$seconds"
    echo "== fretlaned on the ALSA sequencer (the ALSA guest)"
    scripts/alsa-guest.sh run "$0" --world alsa "$seconds"
    ;;
  jack)
    # A /dev/shm of its own: the machine's may hold eight servers already.
    [ -n "${FRETLANE_OWN_SHM:-}" ] || exec scripts/own-shm.sh "$0" --world jack "$seconds"
    . scripts/private-session.sh
    start_private_session box
    mkfifo "$work/ports"
    build/tests/play_chords --idle >"$work/ports" 2>/dev/null &
    pids+=($!)
    exec 4<"$work/ports"
    read -r _ <&4
    run "Screenshot Guitar:guitar" "Screenshot Receiver:receiver"
    ;;
  alsa)
    work=$(mktemp -d)
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
    export FRETLANE_MIDI_SYSTEM=alsa
    # snd-seq-dummy's Midi Through: a guitar and a receiver nobody plays.
    through=$("$program" --config "$work/box.conf" --list | grep -m1 '^Midi Through')
    run "$through" "$through"
    ;;
  *)
    echo "box-figures: no world $world (jack or alsa)" >&2
    exit 2
    ;;
esac
