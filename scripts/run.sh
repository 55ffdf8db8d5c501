#!/usr/bin/env bash
# Installs what is missing, builds Fretlane into build/ and starts it.
# Arguments are passed on to the program.
#
# Fretlane uses the ALSA sequencer, or a JACK server when there is none. On a
# machine with neither (a container, a remote desktop), this starts a private
# JACK server with the dummy driver for as long as the program runs, so the
# window has ports to offer; other JACK programs reach it by setting
# JACK_DEFAULT_SERVER to the name printed.
#
# Environment:
#   FRETLANE_NO_BUILD=1   skip installing packages and building
#   FRETLANE_PROGRAM      the program to start (default build/fretlane)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${FRETLANE_NO_BUILD:-0}" != 1 ]; then
  scripts/install-deps.sh
  if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build build --target fretlane -j"$(nproc)"
fi
program=${FRETLANE_PROGRAM:-build/fretlane}

backend=$(scripts/midi-backend.sh)
if [ "$backend" != none ]; then
  exec "$program" "$@"
fi

log=$(mktemp "${TMPDIR:-/tmp}/fretlane-jackd.XXXXXX.log")
jack_pid=
# shellcheck disable=SC2317 # called by the EXIT trap
stop_jack() {
  if [ -n "$jack_pid" ] && kill -0 "$jack_pid" 2>/dev/null; then
    kill -TERM "$jack_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$jack_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$jack_pid" 2>/dev/null || true
    wait "$jack_pid" 2>/dev/null || true
  fi
  rm -f "$log"
}
trap stop_jack EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

export JACK_NO_AUDIO_RESERVATION=1
# The first of a few fixed names that no server answers to: JACK frees the
# registry slot (of eight) of a server that was killed outright only when
# one of the same name starts. The server also ends if this shell is killed.
ready=0
for number in 0 1 2 3; do
  server="fretlane-$(id -u)-$number"
  export JACK_DEFAULT_SERVER=$server
  JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1 && continue
  setpriv --pdeathsig TERM jackd -n "$server" -d dummy -r 48000 -p 256 >"$log" 2>&1 &
  jack_pid=$!
  # Wait until the server answers, or ends (it does at once when it lost
  # the name to one starting at the same moment: the next name is tried).
  for _ in $(seq 100); do
    kill -0 "$jack_pid" 2>/dev/null || break
    if JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then
      ready=1
      break
    fi
    sleep 0.1
  done
  if [ "$ready" = 1 ] || kill -0 "$jack_pid" 2>/dev/null; then break; fi
done
if [ "$ready" != 1 ]; then
  echo "No ALSA sequencer or JACK server here, and a private JACK server would not start:" >&2
  cat "$log" >&2
  exit 1
fi

echo "No ALSA sequencer or JACK server here: started a private JACK server" \
  "(JACK_DEFAULT_SERVER=$server, dummy driver) until Fretlane exits."
status=0
"$program" "$@" || status=$?
exit "$status"
