#!/usr/bin/env bash
# PipeWire as the JACK server for the tests: starts a private PipeWire
# daemon (no hardware, no desktop session, no session bus needed), runs
# COMMAND through PipeWire's JACK library (pw-jack), and stops the daemon
# when the command ends, whichever way it ends.
#
#   scripts/pipewire-world.sh COMMAND [ARGUMENT...]
#
# The daemon lives in a fresh XDG_RUNTIME_DIR under a name of its own, and
# the command's JACK clients reach it and nothing else: PipeWire's libjack
# does not read JACK_DEFAULT_SERVER, so PIPEWIRE_REMOTE names the daemon,
# and JACK_NO_START_SERVER keeps anything from starting another.
# FRETLANE_MIDI_WORLD=pipewire tells the tests where they are. The exit
# status is the command's.
set -euo pipefail

die() {
  echo "pipewire-world: $*" >&2
  exit 1
}

[ $# -gt 0 ] || die "usage: $0 COMMAND [ARGUMENT...]"
for tool in pipewire pw-jack pw-cli; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh installs it)"
done

runtime=$(mktemp -d "${TMPDIR:-/tmp}/fretlane-pipewire.XXXXXX")
name=fretlane-test-$$
daemon=
cleanup() {
  if [ -n "$daemon" ]; then
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

export XDG_RUNTIME_DIR=$runtime PIPEWIRE_REMOTE=$name JACK_NO_START_SERVER=1
export FRETLANE_MIDI_WORLD=pipewire
unset JACK_DEFAULT_SERVER
PIPEWIRE_CORE=$name pipewire >"$runtime/daemon.log" 2>&1 &
daemon=$!

# Up when its socket answers a request.
for _ in $(seq 100); do
  kill -0 "$daemon" 2>/dev/null || {
    cat "$runtime/daemon.log" >&2
    daemon=
    die "the PipeWire daemon ended at start"
  }
  if [ -S "$runtime/$name" ] && timeout 5 pw-cli info 0 >/dev/null 2>&1; then
    status=0
    pw-jack "$@" || status=$?
    exit "$status"
  fi
  sleep 0.1
done
cat "$runtime/daemon.log" >&2
die "the PipeWire daemon did not answer within 10 s"
