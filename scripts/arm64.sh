#!/usr/bin/env bash
# The arm64 build, for a small box of the Raspberry Pi kind: cross-built
# with Debian's cross toolchain and the :arm64 development packages, into
# build-arm64/, with only what needs no toolkit (cmake/aarch64-linux-gnu.cmake).
#
#   scripts/arm64.sh          # installs what is missing, builds build-arm64/
#   scripts/arm64.sh test     # the same, then the tests: the plain ones under
#                             # qemu-user, those of the MIDI system in an
#                             # arm64 guest with a real ALSA sequencer
#                             # (scripts/arm64-guest.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
packages=(crossbuild-essential-arm64 libasound2-dev:arm64 libjack-jackd2-dev:arm64
  libgtest-dev:arm64 qemu-user-static qemu-system-arm cpio kmod)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "arm64: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx arm64 || "${sudo[@]}" dpkg --add-architecture arm64
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-arm64 -j"$(nproc)"
[ "${1:-}" = test ] || exit 0

# The plain tests, each program under qemu-user (the toolchain's emulator);
# fretlaned's own between real ports (BoxTest.*, BoxStopTest.*) need a MIDI
# system too.
midi_tests='^(engine_midi_test|note_length_test|alsa_seq_test|jack_watch_test)$|Box(Stop)?Test\.'
ctest --test-dir build-arm64 -E "$midi_tests" --output-on-failure -j"$(nproc)"
# The engine between ALSA sequencer clients of the test's own, the
# receiver going and coming back among them, on an arm64 kernel.
FRETLANE_GUEST_TIMEOUT=${FRETLANE_GUEST_TIMEOUT:-600} scripts/arm64-guest.sh run sh -c \
  'build-arm64/tests/alsa_seq_test && build-arm64/tests/engine_midi_test'
