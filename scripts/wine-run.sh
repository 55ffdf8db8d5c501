#!/bin/sh
# Runs a Windows program of the cross build under Wine, in a Wine prefix of
# the build's own (made on first use), and exits with the program's status.
# CTest runs the Windows test programs through it.
#
#   scripts/wine-run.sh [--prefix DIR] [--dpi N] PROGRAM.exe [ARGUMENT...]
#   scripts/wine-run.sh [--prefix DIR] --start   # make the prefix, keep its wineserver up
#   scripts/wine-run.sh [--prefix DIR] --stop    # end the prefix's wineserver and programs
#
# The prefix is DIR, else WINEPREFIX, else build-windows/wine in this
# checkout. --dpi sets the screen's DPI in the prefix first (Wine's
# LogPixels; 96 is Windows' 100 %, 192 its 200 %). Wine's own debug lines stay off unless WINEDEBUG is set. A
# program that shows a window needs DISPLAY (scripts/windows.sh test runs
# the tests under xvfb-run).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --prefix ]; then
  [ $# -ge 2 ] || { echo "wine-run.sh: --prefix needs a folder" >&2; exit 2; }
  WINEPREFIX=$2
  shift 2
fi
dpi=
if [ "${1:-}" = --dpi ]; then
  [ $# -ge 2 ] || { echo "wine-run.sh: --dpi needs a number" >&2; exit 2; }
  dpi=$2
  shift 2
fi
WINEPREFIX=${WINEPREFIX:-$root/build-windows/wine}
# Wine takes only an absolute path.
case "$WINEPREFIX" in
  /*) ;;
  *) WINEPREFIX=$(pwd)/$WINEPREFIX ;;
esac
WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers, no menu entries or file associations on
# this machine's desktop.
WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
[ $# -gt 0 ] || { echo "usage: wine-run.sh [--prefix DIR] --start | --stop | PROGRAM [ARGUMENT...]" >&2; exit 2; }

for tool in wine wineboot wineserver flock; do
  command -v "$tool" >/dev/null || { echo "wine-run.sh: $tool is missing (scripts/windows.sh deps installs it)" >&2; exit 2; }
done

# One prefix made at a time: test programs started together wait for it.
make_prefix() {
  [ -f "$WINEPREFIX/.fretlane-ready" ] && return
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.fretlane-ready" ]; then
      rm -rf "$WINEPREFIX"
      if ! wineboot -i >"$WINEPREFIX.log" 2>&1 || ! wineserver -w; then
        cat "$WINEPREFIX.log" >&2
        echo "wine-run.sh: cannot make the Wine prefix $WINEPREFIX" >&2
        exit 1
      fi
      rm -f "$WINEPREFIX.log"
      touch "$WINEPREFIX/.fretlane-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Wine's own background programs (services.exe and the rest), started
# apart from the program: started by it, they would keep its output open,
# and CTest would wait for them after the program has ended.
start_session() {
  log=$(mktemp)
  if ! wineboot </dev/null >/dev/null 2>"$log"; then
    cat "$log" >&2
    rm -f "$log"
    echo "wine-run.sh: Wine cannot start in $WINEPREFIX" >&2
    exit 1
  fi
  rm -f "$log"
}

case "$1" in
  --start)
    make_prefix
    wineserver -p
    start_session
    ;;
  --stop)
    if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
    ;;
  *)
    make_prefix
    start_session
    if [ -n "$dpi" ]; then
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
        { echo "wine-run.sh: cannot set the DPI in $WINEPREFIX" >&2; exit 1; }
    fi
    exec wine "$@"
    ;;
esac
