#!/usr/bin/env bash
# A real ALSA sequencer for the tests, on a machine without sound hardware
# or the right to load kernel modules: Debian's own kernel booted under
# QEMU (software emulation is enough), which loads the sequencer and its
# dummy client (`Midi Through`) and runs one command in this machine's own
# file system.
#
#   scripts/alsa-guest.sh setup          # once per machine (cached)
#   scripts/alsa-guest.sh run CMD ARG..  # boots, runs CMD, powers off
#
# `run` sets the guest up first when the cache is missing. The command runs
# as root in the current directory, which must be inside this checkout: the
# guest sees the machine's root file system read-only and this checkout
# read-write, with its own /tmp, /run and /dev (where /dev/snd/seq is).
# FRETLANE_MIDI_WORLD=alsa tells the tests where they are. The command's
# output comes out here; the kernel's goes to a log that is shown only
# when the guest fails. The exit status is the command's.
#
# The kernel package is fetched with apt-get download and unpacked, never
# installed. The cache is FRETLANE_GUEST_CACHE, or else
# /var/cache/fretlane-guest for root and ~/.cache/fretlane-guest for others.
# FRETLANE_GUEST_TIMEOUT (seconds, default 900) bounds one run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
PATH=$PATH:/usr/sbin:/sbin  # depmod and modprobe, for users other than root
if [ "$(id -u)" -eq 0 ]; then
  default_cache=/var/cache/fretlane-guest
else
  default_cache=${XDG_CACHE_HOME:-$HOME/.cache}/fretlane-guest
fi
cache=${FRETLANE_GUEST_CACHE:-$default_cache}
timeout=${FRETLANE_GUEST_TIMEOUT:-900}

# The kernel's modules for the sequencer and for the shared file systems.
modules=(snd-seq-dummy virtio_pci 9pnet_virtio 9p)

die() {
  echo "alsa-guest: $*" >&2
  exit 1
}

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# The name of the kernel package linux-image-amd64 stands for, such as
# linux-image-6.1.0-58-amd64.
kernel_package() {
  local name
  name=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }')
  if [ -z "$name" ]; then
    "${sudo[@]}" apt-get update -qq >&2 || die "apt-get update failed"
    name=$(apt-cache depends linux-image-amd64 2>/dev/null |
      awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }')
  fi
  [ -n "$name" ] || die "apt-cache knows no package behind linux-image-amd64"
  echo "$name"
}

# Unpacks the ELF kernel inside a bzImage compressed with xz, gzip or zstd;
# booted directly (PVH) it starts several seconds sooner.
extract_vmlinux() {
  local image=$1 out=$2 magic tool offset
  for pair in 'fd377a585a00:xz' '1f8b0800:gzip' '28b52ffd:zstd'; do
    magic=${pair%%:*}
    tool=${pair#*:}
    command -v "$tool" >/dev/null || continue
    for offset in $(od -An -v -tx1 -w1 "$image" | tr -d ' \n' |
      grep -ob "$magic" | cut -d: -f1 | awk '$1 % 2 == 0 { print $1 / 2 }' | head -5); do
      tail -c +"$((offset + 1))" "$image" | "$tool" -dc 2>/dev/null >"$out" || true
      if [ "$(head -c 4 "$out" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then return 0; fi
    done
  done
  rm -f "$out"
  return 1
}

setup() {
  local package version work guest
  for tool in qemu-system-x86_64 depmod modprobe dpkg-deb apt-get; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-deps.sh installs it)"
  done
  [ -x /bin/busybox ] && file -L /bin/busybox | grep -q 'statically linked' ||
    die "/bin/busybox is missing or not static (package busybox-static)"
  package=$(kernel_package)
  version=${package#linux-image-}
  # One guest per kernel and init script: checkouts with other init
  # scripts keep guests of their own.
  guest=$cache/$version-$(sha256sum "$root/scripts/alsa-guest-init" | cut -c1-12)
  if [ -f "$guest/ready" ]; then
    echo "$guest"
    return
  fi
  mkdir -p "$cache" || die "cannot make the cache folder $cache"
  # One set-up at a time; a run that waited finds the guest ready.
  exec 9>"$cache/lock"
  flock 9
  if [ -f "$guest/ready" ]; then
    echo "$guest"
    return
  fi
  echo "alsa-guest: setting up the guest with $package in $cache (once)" >&2
  work=$(mktemp -d "$cache/setup.XXXXXX")
  # shellcheck disable=SC2064
  trap "rm -rf '$work'" EXIT
  (cd "$work" && apt-get download "$package" >/dev/null 2>"$work/download.log") || {
    cat "$work/download.log" >&2
    die "apt-get download $package failed"
  }
  dpkg-deb -x "$work"/"$package"_*.deb "$work/kernel" || die "cannot unpack $package"
  rm -f "$work"/"$package"_*.deb
  depmod -b "$work/kernel" "$version" || die "depmod failed on the unpacked kernel"

  # The initramfs: busybox, the modules in load order, and /init.
  local initrd=$work/initrd
  mkdir -p "$initrd"/{bin,dev,proc,sys,host,lib/modules}
  cp /bin/busybox "$initrd/bin/busybox"
  guest_modules "$work/kernel" "$version" "$package" "$initrd" "${modules[@]}"
  cp "$root/scripts/alsa-guest-init" "$initrd/init"
  chmod +x "$initrd/init"
  (cd "$initrd" && find . | /bin/busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.gz" ||
    die "cannot pack the initramfs"

  if ! extract_vmlinux "$work/kernel/boot/vmlinuz-$version" "$work/vmlinux"; then
    cp "$work/kernel/boot/vmlinuz-$version" "$work/vmlinux"
  fi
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
  guest_run alsa-guest build "$@"
}

# Two serial ports: the kernel's console to a log, the command to its own
# file, streamed here as it runs. Without SMAP: with it, QEMU 7.2's
# emulation makes the guest kernel fault in Wine's processes.
start_guest() {
  qemu-system-x86_64 -accel tcg -cpu max,smap=off -smp 2 -m 2048 -no-reboot \
    -display none -monitor none -nodefaults -vga none \
    -kernel "$guest/vmlinux" -initrd "$guest/initrd.gz" \
    -append "console=ttyS0 panic=-1 quiet fretlane_work=$root fretlane_run=$1" \
    -chardev file,id=console,path="$root/$1/console" -serial chardev:console \
    -chardev file,id=output,path="$root/$1/output" -serial chardev:output \
    -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$root",mount_tag=work,security_model=none &
}

case "${1:-}" in
  setup) setup >/dev/null ;;
  run) shift; run "$@" ;;
  *) die "usage: $0 setup | run COMMAND [ARGUMENT...]" ;;
esac
