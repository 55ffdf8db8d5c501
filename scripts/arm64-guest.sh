#!/usr/bin/env bash
# An arm64 machine with a real ALSA sequencer for the arm64 build's tests
# (scripts/arm64.sh): Debian's arm64 kernel booted under QEMU's software
# emulation of the `virt` board, with the sequencer and its dummy client
# (`Midi Through`) loaded. Its root is made of Debian's arm64 packages,
# unpacked into its initramfs (an arm64 guest cannot run this machine's
# files); it runs one command in this checkout, shared read-write at its own
# path, and powers off.
#
#   scripts/arm64-guest.sh setup          # once per machine (cached)
#   scripts/arm64-guest.sh run CMD ARG..  # boots, runs CMD, powers off
#
# The command runs under the guest's busybox sh, as root, in the current
# directory, which must be inside this checkout; FRETLANE_MIDI_WORLD=alsa
# tells the tests where they are. Its output comes out here; the kernel's
# goes to a log that is shown only when the guest fails. The exit status is
# the command's.
#
# The packages are fetched with apt-get download and unpacked, never
# installed. The cache is FRETLANE_ARM64_CACHE, or else
# /var/cache/fretlane-arm64 for root and ~/.cache/fretlane-arm64 for others.
# FRETLANE_GUEST_TIMEOUT (seconds, default 900) bounds one run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
PATH=$PATH:/usr/sbin:/sbin  # depmod and modprobe, for users other than root
if [ "$(id -u)" -eq 0 ]; then
  default_cache=/var/cache/fretlane-arm64
else
  default_cache=${XDG_CACHE_HOME:-$HOME/.cache}/fretlane-arm64
fi
cache=${FRETLANE_ARM64_CACHE:-$default_cache}
timeout=${FRETLANE_GUEST_TIMEOUT:-900}

# The kernel's modules for the sequencer and for the shared folder.
modules=(snd-seq-dummy virtio_pci 9pnet_virtio 9p)
# What the test programs need at run time (the rest they link statically),
# and the shell.
packages=(busybox-static libc6 libgcc-s1 libstdc++6 libasound2 libjack-jackd2-0)

die() {
  echo "arm64-guest: $*" >&2
  exit 1
}

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# The arm64 packages that `packages` need, themselves included: names
# with :arm64 (or of all architectures, as libasound2-data).
closure() {
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${packages[@]/%/:arm64}" 2>/dev/null |
    grep -v '^ ' | grep -v '<' | sort -u
}

# The name of the kernel package linux-image-arm64 stands for.
kernel_package() {
  local name
  name=$(apt-cache depends linux-image-arm64:arm64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }')
  [ -n "$name" ] || die "apt-cache knows no arm64 package behind linux-image-arm64" \
    "(dpkg --add-architecture arm64, then apt-get update: scripts/arm64.sh does both)"
  echo "${name%:arm64}"
}

setup() {
  local package version work guest list key
  for tool in qemu-system-aarch64 depmod modprobe dpkg-deb apt-get cpio; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/arm64.sh installs it)"
  done
  package=$(kernel_package)
  version=${package#linux-image-}
  list=$(closure)
  [ -n "$list" ] || die "apt-cache knows no arm64 packages (scripts/arm64.sh sets them up)"
  # One guest per kernel, package list and init script.
  key=$(printf '%s\n' "$list" | cat - "$root/scripts/arm64-guest-init" | sha256sum | cut -c1-12)
  guest=$cache/$version-$key
  if [ -f "$guest/ready" ]; then
    echo "$guest"
    return
  fi
  mkdir -p "$cache" || die "cannot make the cache folder $cache"
  exec 9>"$cache/lock"
  flock 9
  if [ -f "$guest/ready" ]; then
    echo "$guest"
    return
  fi
  echo "arm64-guest: setting up the guest with $package in $cache (once)" >&2
  work=$(mktemp -d "$cache/setup.XXXXXX")
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" EXIT
  mkdir -p "$work/debs"
  # shellcheck disable=SC2086
  (cd "$work/debs" && apt-get download "$package:arm64" $list >/dev/null 2>"$work/download.log") || {
    cat "$work/download.log" >&2
    die "apt-get download failed"
  }
  dpkg-deb -x "$work/debs/${package}"_*.deb "$work/kernel" || die "cannot unpack $package"
  rm -f "$work/debs/${package}"_*.deb
  depmod -b "$work/kernel" "$version" || die "depmod failed on the unpacked kernel"

  # The initramfs: the packages' files (without their documentation and
  # character sets), busybox's shell, the modules in load order, and /init.
  local initrd=$work/initrd deb
  mkdir -p "$initrd/lib/modules"
  for deb in "$work"/debs/*.deb; do
    dpkg-deb -x "$deb" "$initrd" || die "cannot unpack $(basename "$deb")"
  done
  rm -rf "$work/debs" "$initrd"/usr/share/{doc,man,info,lintian,locale} \
    "$initrd"/usr/lib/aarch64-linux-gnu/gconv
  [ -x "$initrd/bin/busybox" ] || die "busybox-static:arm64 has no /bin/busybox"
  guest_modules "$work/kernel" "$version" "$package" "$initrd" "${modules[@]}"
  cp "$root/scripts/arm64-guest-init" "$initrd/init"
  chmod +x "$initrd/init"
  (cd "$initrd" && find . | cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.gz" ||
    die "cannot pack the initramfs"
  cp "$work/kernel/boot/vmlinuz-$version" "$work/Image"
  rm -rf "$work/kernel" "$initrd" "$work/download.log"
  rm -rf "$guest"
  mv "$work" "$guest"
  trap - EXIT
  touch "$guest/ready"
  exec 9>&-
  echo "$guest"
}

# shellcheck source=scripts/guest-run.sh
. "$root/scripts/guest-run.sh"

run() {
  [ $# -gt 0 ] || die "run needs a command"
  guest=$(setup)
  guest_run arm64-guest build-arm64 "$@"
}

# The kernel's console to a log; the command's output goes to a file in the
# run folder, which the guest writes over the shared checkout.
start_guest() {
  qemu-system-aarch64 -machine virt -accel tcg -cpu cortex-a72 -smp 2 -m 1024 -no-reboot \
    -display none -monitor none -nodefaults \
    -kernel "$guest/Image" -initrd "$guest/initrd.gz" \
    -append "console=ttyAMA0 panic=-1 quiet rdinit=/init fretlane_work=$root fretlane_run=$1" \
    -chardev file,id=console,path="$root/$1/console" -serial chardev:console \
    -device virtio-9p-pci,fsdev=work,mount_tag=work \
    -fsdev local,id=work,path="$root",security_model=none &
}

case "${1:-}" in
  setup) setup >/dev/null ;;
  run) shift; run "$@" ;;
  *) die "usage: $0 setup | run COMMAND [ARGUMENT...]" ;;
esac
