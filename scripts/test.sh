#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# MIDI tests again under PipeWire's JACK server and under a real ALSA
# sequencer (a QEMU guest), then the tests that matter again under
# AddressSanitizer/UndefinedBehaviorSanitizer and ThreadSanitizer, then each
# fuzz target for 20 s.
# The tests start their own JACK servers and X displays.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/libjack-crash.sh
. scripts/ctest-log.sh

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
# A test program that crashed inside libjack's own threads, and failed of
# nothing else (see libjack-crash.sh), runs once more; any other failure
# stands. The whole output of a failed test is kept: the crash is at its end.
tests=(ctest --test-dir build --output-on-failure --test-output-size-failed 4000000)
if ! "${tests[@]}" -j"$(nproc)"; then
  output=$(mktemp)
  trap 'rm -f "$output"' EXIT
  failed=0
  while IFS= read -r name; do
    failed=$((failed + 1))
    test_output "$name" >"$output"
    if ! crashed_in_libjack "$output"; then
      echo "test.sh: $name failed"
      exit 1
    fi
    echo "test.sh: $name crashed inside libjack's own threads; once more"
  done < <(failed_tests)
  [ "$failed" -gt 0 ] || exit 1
  "${tests[@]}" --rerun-failed
fi
# The MIDI tests (label midi-world) in the two other MIDI systems
# musicians run: PipeWire's JACK server, and a real ALSA sequencer.
world_tests=(ctest --test-dir build -L midi-world --output-on-failure)
echo "test.sh: the MIDI tests under PipeWire"
scripts/pipewire-world.sh "${world_tests[@]}"
echo "test.sh: the MIDI tests under an ALSA sequencer (QEMU guest)"
FRETLANE_GUEST_TIMEOUT=600 scripts/alsa-guest.sh run "${world_tests[@]}"
scripts/sanitizers.sh
fuzz/run.sh 20
