#!/usr/bin/env bash
# Installs the Debian 12 packages Fretlane needs to build, test and run,
# skipping those already present. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libglib2.0-dev
  libgtest-dev libgmock-dev
  jackd2 libjack-jackd2-dev
  xvfb xauth libx11-dev
  dpkg-dev file desktop-file-utils appstream lintian
  imagemagick xdotool
  clang libclang-rt-14-dev
  libasound2-dev
  pipewire pipewire-bin pipewire-jack
  qemu-system-x86 busybox-static kmod xz-utils
  debootstrap systemd-container
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time priority; answer for it.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections 2>/dev/null || true
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
