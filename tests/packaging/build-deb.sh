#!/usr/bin/env bash
# Builds the .deb from the already built tree into OUT_DIR, for the checks
# that read it. Usage: build-deb.sh BUILD_DIR OUT_DIR
#
# cpack normally builds the preinstall target first, which with Makefiles
# means "all": that would rebuild in the tree other tests are running from.
# Naming a generator without a preinstall step makes cpack only run the
# install scripts against what is already built.
source "$(dirname "$0")/lib.sh"
build=$1
out=$2

rm -rf "$out"
mkdir -p "$out"
check "the program is built ($build/fretlane)" test -x "$build/fretlane"
if cpack --config "$build/CPackConfig.cmake" -B "$out" -D CPACK_CMAKE_GENERATOR=Ninja \
    >"$out/cpack.log" 2>&1; then
  ok "cpack ran"
else
  fail "cpack ran"
  cat "$out/cpack.log"
fi
shopt -s nullglob
debs=("$out"/fretlane_*.deb)
check_eq "one fretlane_*.deb written" 1 "${#debs[@]}"
if [ "${#debs[@]}" -eq 1 ]; then
  check "dpkg-deb reads it" quiet dpkg-deb --info "${debs[0]}"
fi
# The box's package beside it, when the build has the box's program.
if [ -x "$build/fretlaned" ]; then
  box=("$out"/fretlane-box_*.deb)
  check_eq "one fretlane-box_*.deb written" 1 "${#box[@]}"
  [ "${#box[@]}" -eq 1 ] && check "dpkg-deb reads it" quiet dpkg-deb --info "${box[0]}"
fi
finish
