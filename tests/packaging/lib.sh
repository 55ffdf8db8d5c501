# shellcheck shell=bash
# Shared by the packaging checks: each check prints ok/FAIL with what it
# looked at, and finish prints the tally and sets the exit status.
set -uo pipefail

passed=0
failed=0

ok() {
  echo "ok:   $1"
  passed=$((passed + 1))
}

fail() {
  echo "FAIL: $1"
  failed=$((failed + 1))
}

# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

# check_eq DESCRIPTION EXPECTED ACTUAL
check_eq() {
  if [ "$2" = "$3" ]; then ok "$1"; else fail "$1 (expected '$2', got '$3')"; fi
}

# has_line TEXT LINE: TEXT has LINE as one whole line.
has_line() {
  grep -qxF -- "$2" <<<"$1"
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# quiet COMMAND...: runs it with its output thrown away.
quiet() {
  "$@" >/dev/null 2>&1
}

# png_size FILE: prints WIDTHxHEIGHT from the PNG header.
png_size() {
  local b
  read -r -a b < <(od -An -tu1 -j16 -N8 "$1")
  [ "${#b[@]}" -eq 8 ] || return 1
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# expected_files SOURCE_DIR APP_ID: the installed paths below the prefix,
# one a line: one hicolor icon for each rendered size in resources/.
expected_files() {
  local src=$1 id=$2 png n
  echo "bin/fretlane"
  echo "share/applications/$id.desktop"
  echo "share/metainfo/$id.metainfo.xml"
  echo "share/icons/hicolor/scalable/apps/fretlane.svg"
  echo "share/man/man1/fretlane.1.gz"
  echo "share/doc/fretlane/changelog.gz"
  for png in "$src"/resources/fretlane-*.png; do
    n=${png##*/fretlane-}
    n=${n%.png}
    echo "share/icons/hicolor/${n}x${n}/apps/fretlane.png"
  done
}
