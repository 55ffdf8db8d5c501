#!/usr/bin/env bash
# The files in the .deb: the program, the desktop entry, the metainfo and the
# icon at every rendered size plus the scalable one, all below /usr.
# Usage: deb-contents.sh SOURCE_DIR DEB_DIR APP_ID
source "$(dirname "$0")/lib.sh"
src=$1
deb=$(ls "$2"/fretlane_*.deb)
id=$3

listing=$(dpkg-deb -c "$deb")
# "./usr/bin/fretlane" from "-rwxr-xr-x root/root 159232 2026-12-14 06:26 ./usr/bin/fretlane"
paths=$(awk '{print $6}' <<<"$listing")
while read -r f; do
  check "$f in the package" has_line "$paths" "./usr/$f"
done < <(expected_files "$src" "$id")

check "the program is executable" grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/fretlane$' <<<"$listing"
check "the files belong to root" test -z "$(awk '$2 != "root/root"' <<<"$listing")"
check "the license is in the package" has_line "$paths" "./usr/share/doc/fretlane/copyright"
check "nothing outside /usr" test -z "$(grep -vE '^\./(usr/.*)?$' <<<"$paths")"

# Each icon is the size its directory says.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
for icon in "$tmp"/usr/share/icons/hicolor/*x*/apps/fretlane.png; do
  dir=${icon%/apps/fretlane.png}
  check "${icon#"$tmp"} is ${dir##*/} pixels" test "$(png_size "$icon")" = "${dir##*/}"
done
check "the program is stripped" quiet bash -c "! readelf -S '$tmp/usr/bin/fretlane' | grep -q debug_info"
finish
