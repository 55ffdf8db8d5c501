#!/usr/bin/env bash
# The box's package installed on a Debian 12 system of its own, as a box's
# owner would install it: a root made once by debootstrap from Debian's
# registry (kept in FRETLANE_BOX_ROOT_CACHE, by default
# /var/cache/fretlane-box-root), copied for each run, the package installed
# there with apt-get, and then that the service is enabled to start at
# boot (systemctl --root), that its user and folder are made, that the
# system booted in a container (systemd-nspawn -b, package
# systemd-container) starts it as its user, and that a purge removes it
# (tests/packaging/box-root-check.sh).
#
#   scripts/box-root.sh setup            # once per machine (cached)
#   scripts/box-root.sh check DEB        # the checks, on a fresh copy
#
# Root only (debootstrap, chroot, systemd-nspawn).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${FRETLANE_BOX_ROOT_CACHE:-/var/cache/fretlane-box-root}
mirror=${FRETLANE_BOX_ROOT_MIRROR:-http://deb.debian.org/debian}
# What a Debian box runs with, and the libraries the package needs, so that
# apt-get installs it with no package lists.
include=systemd,systemd-sysv,dbus,libasound2,libjack-jackd2-0

die() {
  echo "box-root: $*" >&2
  exit 1
}

setup() {
  local key base work
  [ "$(id -u)" -eq 0 ] || die "run as root"
  command -v debootstrap >/dev/null || die "debootstrap is missing (package debootstrap)"
  key=$(printf '%s\n' bookworm "$include" "$(dpkg --print-architecture)" | sha256sum | cut -c1-12)
  base=$cache/bookworm-$key
  if [ -f "$base/ready" ]; then
    echo "$base"
    return
  fi
  mkdir -p "$cache"
  exec 9>"$cache/lock"
  flock 9
  if [ ! -f "$base/ready" ]; then
    echo "box-root: making a Debian 12 root in $cache (once)" >&2
    work=$(mktemp -d "$cache/setup.XXXXXX")
    # shellcheck disable=SC2064
    trap "rm -rf '$work'" EXIT
    debootstrap --variant=minbase --include="$include" bookworm "$work/root" "$mirror" \
      >"$work/debootstrap.log" 2>&1 || {
      tail -n 30 "$work/debootstrap.log" >&2
      die "debootstrap failed"
    }
    rm -rf "$work/root/var/cache/apt/archives/"*.deb "$work/debootstrap.log"
    rm -rf "$base"
    mv "$work" "$base"
    trap - EXIT
    touch "$base/ready"
  fi
  exec 9>&-
  echo "$base"
}

case "${1:-}" in
  setup) setup >/dev/null ;;
  check)
    [ $# -eq 2 ] || die "usage: $0 check DEB"
    base=$(setup)
    exec bash "$root/tests/packaging/box-root-check.sh" "$base/root" "$(realpath "$2")"
    ;;
  *) die "usage: $0 setup | check DEB" ;;
esac
