#!/usr/bin/env bash
# The engine on WinMM under Wine, between clients of a real ALSA sequencer,
# and Fretlane.exe itself between them (tests/midi/winmm/WinMmRoadTest.cpp):
# cross-builds the Windows test programs with mingw-w64 (the posix thread
# model's compiler, linked static), builds Fretlane.exe and window_road.exe
# (scripts/windows.sh, in FRETLANE_WINDOWS_BUILD, default build-windows/), makes the Wine prefix
# here (much quicker than inside the guest), and runs the test in the ALSA
# guest (scripts/alsa-guest.sh).
#
#   scripts/winmm-road.sh [BUILD]     # BUILD: the Linux build folder, build/
#
# The programs and the prefix go to BUILD/winmm/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
[ $# -gt 0 ] && shift
out=$build/winmm
cxx=x86_64-w64-mingw32-g++-posix

die() {
  echo "winmm-road: $*" >&2
  exit 1
}
command -v "$cxx" >/dev/null || die "no $cxx (package g++-mingw-w64-x86-64-posix)"
command -v wine >/dev/null || die "no wine (package wine64)"
[ -f "$build/CMakeCache.txt" ] || die "configure the Linux build in $build first"

# The engine without the Linux MIDI systems, WinMM in their place.
sources=(core/Adapter.cpp core/NoteName.cpp core/Decode.cpp core/MidiStream.cpp
  core/WorkerPass.cpp core/NoteMonitor.cpp core/WinMmRules.cpp engine/MidiThread.cpp
  midi/MidiSystem.cpp midi/winmm/WinMmBackend.cpp midi/windows/SystemBackendsWindows.cpp
  engine/windows/WakeSignalWindows.cpp engine/windows/ThreadPriorityWindows.cpp
  tests/midi/winmm/WinMmRoad.cpp)
includes=(-Icore -Imidi -Imidi/winmm -Iengine)
mkdir -p "$out/obj"
objects=()
for source in "${sources[@]}"; do
  objects+=("$out/obj/$(basename "${source%.cpp}").o")
done
printf '%s\n' "${sources[@]}" |
  (cd "$root" && xargs -P "$(nproc)" -I{} sh -c \
    'obj=$1; shift; exec "$0" -std=c++17 -Wall -Wextra -Werror -O2 "$@" -c "{}" -o "$obj/$(basename "{}" .cpp).o"' \
    "$cxx" "$out/obj" "${includes[@]}")
"$cxx" -static -o "$out/winmm_road.exe" "${objects[@]}" -lwinmm
# What reads the program's window for the tests: a console program.
(cd "$root" && "$cxx" -std=c++17 -Wall -Wextra -Werror -O2 -Icore -static \
  -o "$out/window_reader.exe" tests/tools/windows/WindowReader.cpp core/WinMmRules.cpp)

windows_build=$(realpath -m "${FRETLANE_WINDOWS_BUILD:-$root/build-windows}")
FRETLANE_WINDOWS_BUILD=$windows_build "$root/scripts/windows.sh" build >/dev/null
cp "$windows_build/Fretlane.exe" "$out/Fretlane.exe"
# The window with a driver that can be told to refuse.
cp "$windows_build/window_road.exe" "$out/window_road.exe"

if [ ! -f "$out/wine/system.reg" ]; then
  WINEPREFIX=$out/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    wineboot -i >/dev/null 2>&1 || die "wineboot could not make the prefix"
  WINEPREFIX=$out/wine wineserver -w
fi

cmake --build "$build" --target winmm_road_test
cd "$root"
exec scripts/alsa-guest.sh run "$build/tests/winmm_road_test" "$@"
