#!/usr/bin/env bash
# lintian on the .deb, as a Debian packager would run it: no error and no
# warning (informational tags are listed but pass).
# Usage: lintian.sh DEB_DIR [PACKAGE]   (PACKAGE: fretlane, or fretlane-box)
source "$(dirname "$0")/lib.sh"
deb=$(ls "$1"/"${2:-fretlane}"_*.deb)

if ! command -v lintian >/dev/null; then
  fail "lintian is installed (scripts/install-deps.sh)"
  finish
  exit
fi
out=$(lintian --no-cfg --display-info --tag-display-limit 0 "$deb" 2>&1)
echo "$out" | sed 's/^/    | /'
check "lintian reports no error" test -z "$(grep '^E: ' <<<"$out")"
check "lintian reports no warning" test -z "$(grep '^W: ' <<<"$out")"
check "lintian ran to the end" test -z "$(grep -iE 'internal error|^lintian: ' <<<"$out")"
finish
