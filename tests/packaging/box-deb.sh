#!/usr/bin/env bash
# The box's .deb (fretlane-box): its control fields, a Depends that comes
# from the program and names no toolkit, its files, and its maintainer
# scripts. The arm64 build's package is checked the same way
# (scripts/arm64.sh), for its own architecture.
# Usage: box-deb.sh DEB_DIR VERSION [ARCHITECTURE]
source "$(dirname "$0")/lib.sh"
shopt -s nullglob
version=$2
arch=${3:-$(dpkg --print-architecture)}
debs=("$1"/fretlane-box_*_"$arch".deb)
check_eq "one fretlane-box_*_$arch.deb" 1 "${#debs[@]}"
if [ "${#debs[@]}" -ne 1 ]; then
  finish
  exit
fi
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

check_eq "Package" fretlane-box "$(field Package)"
check_eq "Version" "$version" "$(field Version)"
check_eq "Architecture" "$arch" "$(field Architecture)"
check_eq "Section" sound "$(field Section)"
check "Description has a summary line and a long text" test "$(field Description | wc -l)" -gt 1

depends=$(field Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | grep -v '^$')
for pkg in libc6 libasound2; do
  check "Depends names $pkg" has_line "$names" "$pkg"
done
check "Depends names a JACK library" grep -qE '^libjack' <<<"$names"
check "Depends carries versions from the symbols files" grep -qE 'libasound2 \(>= ' <<<"$depends"
check "Depends names what makes its user (systemd-sysusers)" \
  grep -qF 'systemd | systemd-standalone-sysusers | systemd-sysusers' <<<"$depends"
gui=$(grep -iE '^lib(wx|gtk|gdk|x11|xext|xcb|xrender|xi|xtst|xrandr|xkb|cairo|pango|atk|gl|egl|wayland|notify|appindicator)' <<<"$names")
check "Depends names no wxWidgets, GTK or X library${gui:+ (names: $gui)}" test -z "$gui"
check "Recommends and Suggests name no toolkit" \
  test -z "$(tr ',|' '\n\n' <<<"$(field Recommends), $(field Suggests)" | grep -iE 'wx|gtk|x11|qjackctl|qpwgraph')"

listing=$(dpkg-deb -c "$deb")
paths=$(awk '{print $6}' <<<"$listing")
for f in usr/bin/fretlaned usr/lib/systemd/system/fretlane-box.service \
  usr/lib/sysusers.d/fretlane-box.conf usr/lib/tmpfiles.d/fretlane-box.conf \
  usr/share/man/man1/fretlaned.1.gz usr/share/doc/fretlane-box/copyright \
  usr/share/doc/fretlane-box/changelog.gz usr/share/doc/fretlane-box/README.md; do
  check "/$f in the package" has_line "$paths" "./$f"
done
check "the program is executable" grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/fretlaned$' <<<"$listing"
check "the files belong to root" test -z "$(awk '$2 != "root/root"' <<<"$listing")"
check "nothing outside /usr" test -z "$(grep -vE '^\./(usr/.*)?$' <<<"$paths")"
check "not the window: no fretlane, desktop entry or icon" \
  test -z "$(grep -E '/bin/fretlane$|/applications/|/icons/|/metainfo/' <<<"$paths")"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
dpkg-deb -e "$deb" "$tmp/DEBIAN"
program=$tmp/usr/bin/fretlaned
check "the program is stripped" quiet bash -c "! readelf -S '$program' | grep -q debug_info"
machine=$(readelf -h "$program" | awk -F: '/Machine:/ {gsub(/^ +/, "", $2); print $2}')
case $arch in
  amd64) want="Advanced Micro Devices X86-64" ;;
  arm64) want=AArch64 ;;
  *) want=$machine ;;
esac
check_eq "the program is built for $arch" "$want" "$machine"
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "the program needs: $(tr '\n' ' ' <<<"$needed")"
check "the program needs no toolkit library" \
  test -z "$(grep -iE '^lib(wx|gtk|gdk|X|xcb|cairo|pango|atk|glib|gobject|gio)' <<<"$needed")"

for script in postinst prerm postrm; do
  check "$script is executable" test -x "$tmp/DEBIAN/$script"
  check "$script is plain sh" quiet sh -n "$tmp/DEBIAN/$script"
  check "$script stops at the first error (set -e)" grep -qx 'set -e' "$tmp/DEBIAN/$script"
done
check "postinst makes the user" grep -q 'systemd-sysusers .*fretlane-box.conf' "$tmp/DEBIAN/postinst"
check "postinst makes the folder" grep -q 'systemd-tmpfiles .*--create fretlane-box.conf' "$tmp/DEBIAN/postinst"
check "postinst enables the service" grep -q "deb-systemd-helper enable 'fretlane-box.service'" "$tmp/DEBIAN/postinst"
check "postinst starts it, restarts it on upgrade" grep -q '_dh_action=restart' "$tmp/DEBIAN/postinst"
check "prerm stops it on removal" grep -q "deb-systemd-invoke stop 'fretlane-box.service'" "$tmp/DEBIAN/prerm"
check "postrm forgets it on purge" grep -q "deb-systemd-helper purge 'fretlane-box.service'" "$tmp/DEBIAN/postrm"
finish
