#!/usr/bin/env bash
# The box's figures (bench/box/BoxFigures.cpp): fretlaned's start to
# connected, resident memory, idle wake-ups and stop, on x86 under a private
# jackd and on the x86 ALSA guest's sequencer, then on the arm64 guest's
# (emulated: its times are the emulator's, figures on paper). Needs build/
# and, for the arm64 part, build-arm64/ (scripts/arm64.sh). Not a test.
#
#   scripts/box-figures.sh [x86|alsa|arm64]...   (default: all three)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- x86 alsa arm64
for where in "$@"; do
  case $where in
    x86)
      echo "== x86, a private jackd"
      scripts/own-shm.sh build/bench/box/box_figures
      ;;
    alsa)
      echo "== x86, the ALSA guest's sequencer"
      FRETLANE_GUEST_TIMEOUT=600 scripts/alsa-guest.sh run build/bench/box/box_figures
      ;;
    arm64)
      echo "== arm64, the arm64 guest's sequencer (emulated)"
      FRETLANE_GUEST_TIMEOUT=900 scripts/arm64-guest.sh run build-arm64/bench/box/box_figures
      ;;
    *)
      echo "usage: $0 [x86|alsa|arm64]..." >&2
      exit 2
      ;;
  esac
done
