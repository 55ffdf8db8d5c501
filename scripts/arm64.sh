#!/usr/bin/env bash
# The arm64 build, for a small box of the Raspberry Pi kind: cross-built
# with Debian's cross toolchain and the :arm64 development packages, into
# build-arm64/, with only what needs no toolkit (cmake/aarch64-linux-gnu.cmake),
# and the box's package, build-arm64/fretlane-box_<version>_arm64.deb.
#
#   scripts/arm64.sh          # installs what is missing, builds build-arm64/
#   scripts/arm64.sh test     # the same, then the tests: the plain ones under
#                             # qemu-user, the package's checks, those of the
#                             # MIDI system and the box's program in an
#                             # arm64 guest with a real ALSA sequencer
#                             # (scripts/arm64-guest.sh)
#
# FRETLANE_JOBS bounds the build's and the tests' jobs (default: every
# processor).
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
jobs=${FRETLANE_JOBS:-$(nproc)}
cmake --build build-arm64 -j"$jobs"
# The box's package, when the build has the box's program (cpack with a
# generator that has no pre-install step: the tree is built already).
box=
if [ -x build-arm64/fretlaned ]; then
  rm -f build-arm64/fretlane-box_*.deb
  cpack --config build-arm64/CPackConfig.cmake -B build-arm64/package -D CPACK_CMAKE_GENERATOR=Ninja \
    >build-arm64/cpack.log 2>&1 || {
    cat build-arm64/cpack.log
    exit 1
  }
  mv build-arm64/package/fretlane-box_*_arm64.deb build-arm64/
  rm -rf build-arm64/package
  box=1
fi
[ "${1:-}" = test ] || exit 0

# The plain tests, each program under qemu-user (the toolchain's emulator);
# fretlaned's own between real ports (BoxTest.*, BoxStopTest.*) need a MIDI
# system too.
midi_tests='^(engine_midi_test|note_length_test|alsa_seq_test|jack_watch_test)$|Box(Stop)?Test\.'
ctest --test-dir build-arm64 -E "$midi_tests" --output-on-failure -j"$jobs"
guest='build-arm64/tests/alsa_seq_test && build-arm64/tests/engine_midi_test'
if [ -n "$box" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-arm64/CMakeCache.txt)
  bash tests/packaging/box-deb.sh build-arm64 "$version" arm64
  bash tests/packaging/lintian.sh build-arm64 fretlane-box
  # The box's program between a guitar and a receiver of the test's own:
  # it plays through from its settings file, waits for ports, reconnects a
  # receiver that comes back, stops with 0 (tests/box/BoxTest.cpp).
  guest+=' && build-arm64/tests/box_test'
fi
# The engine between ALSA sequencer clients of the test's own, the
# receiver going and coming back among them, on an arm64 kernel; and the
# box's program the same way, from its settings file.
FRETLANE_GUEST_TIMEOUT=${FRETLANE_GUEST_TIMEOUT:-600} scripts/arm64-guest.sh run sh -c "$guest"
