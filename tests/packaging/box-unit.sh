#!/usr/bin/env bash
# The box's systemd unit, user and folder as the package ships them:
# systemd-analyze verify finds nothing to say; the unit runs the program
# from its settings file as its own user in the audio group, realtime
# priority allowed, from boot on, restarted on failure, hardened without
# hiding /dev/snd or /dev/shm; systemd-sysusers and systemd-tmpfiles make
# the user and the folder in a root of the test's own.
# Usage: box-unit.sh DEB_DIR
source "$(dirname "$0")/lib.sh"
deb=$(ls "$1"/fretlane-box_*_"$(dpkg --print-architecture)".deb)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The machine's own units (the targets the unit names) under the package's.
mkdir -p "$tmp/usr/lib/systemd"
cp -a /usr/lib/systemd/system "$tmp/usr/lib/systemd/"
dpkg-deb -x "$deb" "$tmp"
unit=$tmp/usr/lib/systemd/system/fretlane-box.service

if out=$(systemd-analyze verify --man=no --root="$tmp" fretlane-box.service 2>&1) && [ -z "$out" ]; then
  ok "systemd-analyze verify finds nothing to say"
else
  fail "systemd-analyze verify finds nothing to say"
  echo "$out"
fi
check "the manual page it names is in the package" \
  test -f "$tmp/usr/share/man/man1/fretlaned.1.gz" -a -n "$(grep -x 'Documentation=man:fretlaned(1)' "$unit")"
exposure=$(systemd-analyze security --offline=yes --root="$tmp" fretlane-box.service 2>/dev/null |
  sed -n 's/.*Overall exposure level for fretlane-box.service: \([0-9.]*\).*/\1/p')
echo "systemd-analyze security: exposure $exposure (0 safest, 10 least safe)"
check "systemd-analyze security rates it 2 or safer" awk -v e="${exposure:-10}" 'BEGIN { exit !(e <= 2) }'

key() { sed -n "s/^$1=//p" "$unit"; }
check_eq "ExecStart" "/usr/bin/fretlaned --config /var/lib/fretlane-box/Fretlane.conf" "$(key ExecStart)"
check_eq "User" fretlane-box "$(key User)"
check_eq "SupplementaryGroups" audio "$(key SupplementaryGroups)"
check_eq "LimitRTPRIO" 95 "$(key LimitRTPRIO)"
check_eq "Restart" on-failure "$(key Restart)"
check_eq "WantedBy" multi-user.target "$(key WantedBy)"
check_eq "StateDirectory (the settings' folder, writable)" fretlane-box "$(key StateDirectory)"
check "realtime is not taken away (no RestrictRealtime=yes)" test "$(key RestrictRealtime)" != yes
check "/dev stays the machine's (no PrivateDevices=yes)" test "$(key PrivateDevices)" != yes
check "/dev/shm stays the machine's, for JACK (no PrivateIPC=yes)" test "$(key PrivateIPC)" != yes
check "the sound devices are allowed" grep -qx 'DeviceAllow=char-alsa rw' "$unit"
for k in NoNewPrivileges ProtectHome PrivateTmp; do
  check_eq "$k" yes "$(key "$k")"
done
check_eq "ProtectSystem" strict "$(key ProtectSystem)"

# The user and the folder, made in a root of the test's own as the
# postinst makes them.
mkdir -p "$tmp/etc"
printf 'root:x:0:0:root:/root:/bin/sh\n' >"$tmp/etc/passwd"
printf 'root:x:0:\naudio:x:29:\n' >"$tmp/etc/group"
check "systemd-sysusers makes the user" quiet systemd-sysusers --root="$tmp" fretlane-box.conf
passwd=$(grep '^fretlane-box:' "$tmp/etc/passwd")
uid=$(cut -d: -f3 <<<"$passwd")
check "fretlane-box is a system user ($passwd)" test -n "$uid" -a "${uid:-1000}" -lt 1000
check "its home is the settings' folder, and it cannot log in" \
  test "$(cut -d: -f6- <<<"$passwd")" = /var/lib/fretlane-box:/usr/sbin/nologin
check_eq "it is in the audio group" "audio:x:29:fretlane-box" "$(grep '^audio:' "$tmp/etc/group")"
check "systemd-tmpfiles makes the folder" quiet systemd-tmpfiles --root="$tmp" --create fretlane-box.conf
check_eq "the folder is the user's, closed to others" "$uid 750" \
  "$(stat -c '%u %a' "$tmp/var/lib/fretlane-box" 2>/dev/null)"
finish
