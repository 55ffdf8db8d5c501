#!/usr/bin/env bash
# The .deb's control fields, and that its Depends comes from the binary:
# every shared library the program needs is provided by a package it names,
# and apt can satisfy them.
# Usage: deb-control.sh DEB_DIR VERSION
source "$(dirname "$0")/lib.sh"
deb=$(ls "$1"/fretlane_*.deb)
version=$2

field() { dpkg-deb -f "$deb" "$1"; }

check_eq "Package" fretlane "$(field Package)"
check_eq "Version" "$version" "$(field Version)"
check_eq "Section" sound "$(field Section)"
check_eq "Architecture" "$(dpkg --print-architecture)" "$(field Architecture)"
check "Maintainer has a name and an address" grep -qE '^[^<]+ <[^@ ]+@[^> ]+>$' <<<"$(field Maintainer)"
description=$(field Description)
check "Description has a summary line" test -n "$(head -n1 <<<"$description")"
check "Description has a long text" test "$(wc -l <<<"$description")" -gt 1
check "Recommends a JACK server" grep -q jackd2 <<<"$(field Recommends)"

depends=$(field Depends)
echo "Depends: $depends"
# "libc6 (>= 2.34), libwxgtk3.2-1 (>= 3.2.1)" -> one name a line
depends_names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | grep -v '^$')
for pkg in libc6 libstdc++6; do
  check "Depends names $pkg" has_line "$depends_names" "$pkg"
done
check "Depends names a wxWidgets GTK library" grep -qE '^libwxgtk3\.2' <<<"$depends_names"
check "Depends names the wxWidgets base library" grep -qE '^libwxbase3\.2' <<<"$depends_names"
check "Depends names the ALSA library" grep -qE '^libasound2$' <<<"$depends_names"
check "Depends names a JACK library" grep -qE '^libjack' <<<"$depends_names"
check "Depends carries versions from the symbols files" grep -qE 'libasound2 \(>= ' <<<"$depends"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
program=$tmp/usr/bin/fretlane

# Each library the program is linked against, and the package that has it.
libs=$(ldd "$program")
check "every library the program needs is found" test -z "$(grep 'not found' <<<"$libs")"
needed=$(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}')
check "the program needs libraries" test -n "$needed"
for soname in $needed; do
  path=$(awk -v s="$soname" '$1 == s {print $3}' <<<"$libs")
  # As ldd found it, then without links, then anywhere in this
  # architecture's library folders (a merged /usr hides the first two from
  # dpkg, and other architectures' copies must not answer).
  owner=$(dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "$(readlink -f "$path")" 2>/dev/null ||
    dpkg-query -S "*/$(gcc -dumpmachine)/$soname" 2>/dev/null)
  owner=$(head -n1 <<<"$owner" | cut -d: -f1)
  if [ -z "$owner" ]; then
    fail "$soname: no installed package has it"
  else
    check "$soname comes from $owner, which Depends names" has_line "$depends_names" "$owner"
  fi
done

# apt can install the package as it is (simulated, nothing changes).
if apt_out=$(apt-get -s -o Debug::NoLocking=1 install --no-install-recommends "$deb" 2>&1); then
  check "apt-get resolves the package's dependencies" grep -qE '^Inst fretlane |fretlane is already the newest' <<<"$apt_out"
else
  fail "apt-get resolves the package's dependencies"
  echo "$apt_out"
fi
finish
