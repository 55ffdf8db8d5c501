#!/usr/bin/env bash
# Prints which MIDI system Fretlane will find on this machine:
#   alsa   the ALSA sequencer is there (Fretlane tries it first)
#   jack   no ALSA sequencer, but a JACK server is running (JACK_DEFAULT_SERVER
#          names it when set; PipeWire's JACK server counts too)
#   none   neither: Fretlane would have no ports
# scripts/run.sh starts a private JACK server for the last case.
#
# Environment, for checking the decision on another machine's terms:
#   FRETLANE_ALSA_SEQ   the sequencer device (default /dev/snd/seq)
#   FRETLANE_JACK_LSP   the command that lists JACK ports and fails when no
#                       server answers (default jack_lsp)
set -uo pipefail

seq_device=${FRETLANE_ALSA_SEQ:-/dev/snd/seq}
jack_lsp=${FRETLANE_JACK_LSP:-jack_lsp}

if [ -e "$seq_device" ] && [ -r "$seq_device" ] && [ -w "$seq_device" ]; then
  echo alsa
  exit 0
fi

# Ask the server without starting one: libjack would otherwise launch jackd
# on its own when none is running.
if command -v "$jack_lsp" >/dev/null 2>&1 &&
   JACK_NO_START_SERVER=1 timeout 10 "$jack_lsp" >/dev/null 2>&1; then
  echo jack
  exit 0
fi

echo none
