#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# MIDI tests again under PipeWire's JACK server and under a real ALSA
# sequencer (a QEMU guest), then the tests that matter again under
# AddressSanitizer/UndefinedBehaviorSanitizer and ThreadSanitizer, then each
# fuzz target for 20 s; last, the Windows program, cross-built, and its tests
# under Wine (scripts/windows.sh: a first run builds wxMSW for it, once),
# then its MIDI under Wine in the QEMU guest, between clients of the
# guest's ALSA sequencer (scripts/winmm-road.sh); last, the arm64 build, its
# box package and its tests, under qemu-user and in an arm64 guest
# (scripts/arm64.sh). The box's package is also installed and booted on a
# Debian 12 system of its own among the packaging tests (root only;
# scripts/box-root.sh makes that system once).
# The tests start their own JACK servers and X displays.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
# The MIDI tests (label midi-world) in the two other MIDI systems
# musicians run: PipeWire's JACK server, and a real ALSA sequencer.
world_tests=(ctest --test-dir build -L midi-world --output-on-failure)
echo "test.sh: the MIDI tests under PipeWire"
scripts/pipewire-world.sh "${world_tests[@]}"
echo "test.sh: the MIDI tests under an ALSA sequencer (QEMU guest)"
FRETLANE_GUEST_TIMEOUT=600 scripts/alsa-guest.sh run "${world_tests[@]}"
scripts/sanitizers.sh
fuzz/run.sh 20
echo "test.sh: the Windows program under Wine"
scripts/windows.sh test
echo "test.sh: the Windows program's MIDI under Wine over an ALSA sequencer (QEMU guest)"
FRETLANE_GUEST_TIMEOUT=1200 scripts/winmm-road.sh build
echo "test.sh: the arm64 build, its tests under qemu-user and in an arm64 guest"
scripts/arm64.sh test
