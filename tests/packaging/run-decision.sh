#!/usr/bin/env bash
# scripts/run.sh's choice of MIDI system, without a desktop:
#  - scripts/midi-backend.sh says alsa / jack / none from a stand-in
#    sequencer device and a stand-in jack_lsp;
#  - run.sh with a stand-in program: with an ALSA sequencer or a running
#    JACK server it starts the program as it is; with neither it starts a
#    private JACK server for the program's lifetime and stops it afterwards.
# Usage: run-decision.sh SOURCE_DIR WORK_DIR
source "$(dirname "$0")/lib.sh"
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
backend=$src/scripts/midi-backend.sh
run=$src/scripts/run.sh

seq_dev=$work/seq
: >"$seq_dev"
absent=$work/no-such-device

# A jack_lsp stand-in that answers only for the server named "up", and
# records the server it was asked about and whether it may start one.
fake_lsp=$work/jack_lsp
cat >"$fake_lsp" <<'STUB'
#!/bin/sh
echo "${JACK_DEFAULT_SERVER:-default} ${JACK_NO_START_SERVER:-may-start}" >>"$(dirname "$0")/lsp.log"
[ "${JACK_DEFAULT_SERVER:-default}" = up ]
STUB
chmod +x "$fake_lsp"

decide() { env "$@" "$backend"; }

check_eq "sequencer device and no JACK server: alsa" alsa \
  "$(decide FRETLANE_ALSA_SEQ="$seq_dev" FRETLANE_JACK_LSP=false)"
check_eq "sequencer device and a JACK server: alsa, as Fretlane tries ALSA first" alsa \
  "$(decide FRETLANE_ALSA_SEQ="$seq_dev" FRETLANE_JACK_LSP=true)"
check_eq "no sequencer, a JACK server: jack" jack \
  "$(decide FRETLANE_ALSA_SEQ="$absent" FRETLANE_JACK_LSP=true)"
check_eq "no sequencer, no JACK server: none" none \
  "$(decide FRETLANE_ALSA_SEQ="$absent" FRETLANE_JACK_LSP=false)"
check_eq "no sequencer, jack_lsp not installed: none" none \
  "$(decide FRETLANE_ALSA_SEQ="$absent" FRETLANE_JACK_LSP="$work/not-installed")"
if [ "$(id -u)" -ne 0 ]; then
  chmod 000 "$seq_dev"
  check_eq "a sequencer device we may not open does not count" none \
    "$(decide FRETLANE_ALSA_SEQ="$seq_dev" FRETLANE_JACK_LSP=false)"
  chmod 644 "$seq_dev"
fi
rm -f "$work/lsp.log"
check_eq "JACK_DEFAULT_SERVER names the server asked (running)" jack \
  "$(decide FRETLANE_ALSA_SEQ="$absent" FRETLANE_JACK_LSP="$fake_lsp" JACK_DEFAULT_SERVER=up)"
check_eq "JACK_DEFAULT_SERVER names the server asked (not running)" none \
  "$(decide FRETLANE_ALSA_SEQ="$absent" FRETLANE_JACK_LSP="$fake_lsp" JACK_DEFAULT_SERVER=down)"
check_eq "jack_lsp was asked about those servers, without starting one" \
  "$(printf 'up 1\ndown 1')" "$(cat "$work/lsp.log")"

# run.sh with a stand-in program that reports the JACK server it sees.
program=$work/program
cat >"$program" <<'STUB'
#!/bin/sh
printf 'args:'; for a in "$@"; do printf ' [%s]' "$a"; done; echo
echo "server: ${JACK_DEFAULT_SERVER:-unset}"
if JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then echo "jack: up"; else echo "jack: down"; fi
exit 7
STUB
chmod +x "$program"

# start_jack NAME: a JACK server for the "already running" case.
jack_pid=
start_jack() {
  JACK_NO_AUDIO_RESERVATION=1 jackd -n "$1" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 150); do
    JACK_DEFAULT_SERVER=$1 JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1 && return 0
    kill -0 "$jack_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$work/jackd.log"
  return 1
}
stop_jack() {
  [ -n "$jack_pid" ] || return 0
  kill "$jack_pid" 2>/dev/null
  wait "$jack_pid" 2>/dev/null
  jack_pid=
}
trap stop_jack EXIT

# run_program ENV...: runs run.sh without building; sets out and status.
run_program() {
  status=0
  out=$(env FRETLANE_NO_BUILD=1 FRETLANE_PROGRAM="$program" "$@" "$run" one "two words" 2>&1) || status=$?
  echo "$out" | sed 's/^/    | /'
}

echo "-- ALSA sequencer present"
run_program FRETLANE_ALSA_SEQ="$seq_dev" JACK_DEFAULT_SERVER="fretlane-check-$$-absent"
check_eq "the program's exit status is run.sh's" 7 "$status"
check "the arguments reach the program" has_line "$out" "args: [one] [two words]"
check "no JACK server started" has_line "$out" "server: fretlane-check-$$-absent"
check "nothing said about JACK" test "$(grep -c 'JACK server' <<<"$out")" -eq 0

echo "-- no ALSA sequencer, a JACK server running"
running=fretlane-check-$$-running
if start_jack "$running"; then
  run_program FRETLANE_ALSA_SEQ="$absent" JACK_DEFAULT_SERVER="$running"
  check_eq "the program's exit status is run.sh's" 7 "$status"
  check "the program uses the running server" has_line "$out" "server: $running"
  check "the server answers the program" has_line "$out" "jack: up"
  check "nothing said about a private server" test "$(grep -c 'private JACK server' <<<"$out")" -eq 0
  stop_jack
else
  fail "a JACK server to run against"
fi

echo "-- neither"
run_program FRETLANE_ALSA_SEQ="$absent" JACK_DEFAULT_SERVER="fretlane-check-$$-absent"
check_eq "the program's exit status is run.sh's" 7 "$status"
check "one line says a private JACK server was started" \
  test "$(grep -c 'started a private JACK server' <<<"$out")" -eq 1
private=$(sed -n 's/^server: //p' <<<"$out")
check "the program gets a server of its own" test -n "$private" -a "$private" != "fretlane-check-$$-absent"
check "the line names that server" grep -qF "JACK_DEFAULT_SERVER=$private" <<<"$out"
check "the server answers the program" has_line "$out" "jack: up"
check "the arguments reach the program" has_line "$out" "args: [one] [two words]"
check "the server is gone once the program has exited" \
  quiet env JACK_DEFAULT_SERVER="$private" FRETLANE_ALSA_SEQ="$absent" \
  bash -c '[ "$("$0")" = none ]' "$backend"
check "no jackd left for that server" test -z "$(pgrep -f -x "jackd -n $private .*")"

rm -rf "$work"
finish
