#!/usr/bin/env bash
# The box's package on a Debian 12 system of its own (scripts/box-root.sh
# makes BASE_ROOT once): on a fresh copy of it, apt-get installs the
# package; then the service is enabled to start at boot, its user is a
# system user in the audio group, and, booted with systemd-nspawn, the
# system starts the service as that user with realtime priority allowed
# and its settings folder made; a removal stops it and a purge forgets it.
# Usage: box-root-check.sh BASE_ROOT DEB
source "$(dirname "$0")/lib.sh"
base=$1
deb=$2

work=$(mktemp -d /var/tmp/fretlane-box-root.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
cp -a "$base" "$root"
cp "$deb" "$root/var/tmp/fretlane-box.deb"

# Runs a command in the copy, with /proc, /sys and /dev as a system has
# them, without booting it.
in_root() {
  systemd-nspawn -q --register=no --keep-unit -D "$root" --pipe "$@"
}

if out=$(in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  /var/tmp/fretlane-box.deb 2>&1); then
  ok "apt-get installs the package"
else
  fail "apt-get installs the package"
  echo "$out" | tail -n 20
  finish
  exit
fi
check_eq "the service is enabled" enabled "$(systemctl --root="$root" is-enabled fretlane-box.service)"
check "it is wanted by multi-user.target" \
  test -L "$root/etc/systemd/system/multi-user.target.wants/fretlane-box.service"
passwd=$(grep '^fretlane-box:' "$root/etc/passwd")
uid=$(cut -d: -f3 <<<"$passwd")
check "the user fretlane-box is made ($passwd)" test -n "$passwd"
check "it is a system user" test "${uid:-1000}" -lt 1000
check "it cannot log in" test "$(cut -d: -f7 <<<"$passwd")" = /usr/sbin/nologin
check "it is in the audio group" grep -qE '^audio:[^:]*:[^:]*:(.*,)?fretlane-box(,|$)' "$root/etc/group"
folder=$(stat -c '%u %a' "$root/var/lib/fretlane-box" 2>/dev/null)
check_eq "its folder is made, its own, closed to others" "$uid 750" "$folder"

# Booted: a unit of the test's own waits for the service, writes down what
# it sees, and powers the container off.
cat >"$root/box-check.sh" <<'SCRIPT'
for i in $(seq 100); do systemctl is-active -q fretlane-box && break; sleep 0.1; done
{
  systemctl is-active fretlane-box
  # Still running a moment later, on the first start.
  sleep 2
  echo "$(systemctl is-active fretlane-box) $(systemctl show -p NRestarts --value fretlane-box)"
  pid=$(systemctl show -p MainPID --value fretlane-box)
  stat -c %U "/proc/$pid"
  systemctl show -p LimitRTPRIO fretlane-box
  grep "^Max realtime priority" "/proc/$pid/limits"
  journalctl -b -u fretlane-box --no-pager -o cat
} >/box-check.out 2>&1
SCRIPT
cat >"$root/etc/systemd/system/box-check.service" <<'UNIT'
[Unit]
Description=What the box's boot brought up
After=fretlane-box.service

[Service]
Type=oneshot
ExecStart=/bin/sh /box-check.sh
ExecStartPost=/bin/systemctl poweroff

[Install]
WantedBy=multi-user.target
UNIT
ln -s ../box-check.service "$root/etc/systemd/system/multi-user.target.wants/box-check.service"
if timeout 120 systemd-nspawn -q --register=no --keep-unit -D "$root" -b >"$work/boot.log" 2>&1 &&
  [ -f "$root/box-check.out" ]; then
  ok "the system boots in a container (systemd-nspawn -b)"
  seen=$(cat "$root/box-check.out")
  echo "$seen" | sed 's/^/    | /'
  check_eq "the booted system started the service" active "$(head -n1 <<<"$seen")"
  check_eq "it is still running 2 s later, never restarted" "active 0" "$(sed -n 2p <<<"$seen")"
  check_eq "it runs as fretlane-box" fretlane-box "$(sed -n 3p <<<"$seen")"
  # What the process gets is capped by the limit the container itself was
  # given (on a machine without CAP_SYS_RESOURCE, such as CI's, 0); what
  # systemd was told to give it is the service's.
  check_eq "realtime priority is allowed (95)" LimitRTPRIO=95 "$(sed -n 4p <<<"$seen")"
  rm -f "$root/box-check.out" "$root/box-check.sh" "$root/etc/systemd/system/multi-user.target.wants/box-check.service" \
    "$root/etc/systemd/system/box-check.service"
else
  fail "the system boots in a container (systemd-nspawn -b)"
  tail -n 30 "$work/boot.log"
fi

if out=$(in_root apt-get purge -y fretlane-box 2>&1); then
  ok "apt-get purges the package"
else
  fail "apt-get purges the package"
  echo "$out" | tail -n 20
fi
check "the service is gone from multi-user.target" \
  test ! -e "$root/etc/systemd/system/multi-user.target.wants/fretlane-box.service"
check "the settings folder is gone" test ! -e "$root/var/lib/fretlane-box"
finish
