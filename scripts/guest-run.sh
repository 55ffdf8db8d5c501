# What the test guests (scripts/alsa-guest.sh, scripts/arm64-guest.sh) share
# to set one up and to run one command in it; sourced by them, with `root`
# (the checkout), `timeout` (seconds) and `die` set.
#
# guest_modules KERNEL VERSION PACKAGE INITRD MODULE... copies each MODULE
# and the modules it needs from the kernel VERSION unpacked in KERNEL (with
# depmod run there; PACKAGE names it in a complaint) into INITRD/lib/modules,
# uncompressed, and lists them in load order in INITRD/lib/modules/order.
guest_modules() {
  local kernel=$1 version=$2 package=$3 initrd=$4
  shift 4
  mkdir -p "$initrd/lib/modules"
  local order=() seen=" " path name
  while read -r _ path; do
    name=$(basename "$path")
    case "$seen" in *" $name "*) continue ;; esac
    seen+="$name "
    case "$path" in
      *.ko) cp "$path" "$initrd/lib/modules/$name" ;;
      *.ko.xz) xz -dc "$path" >"$initrd/lib/modules/${name%.xz}"; name=${name%.xz} ;;
      *) die "cannot load module file $path" ;;
    esac
    order+=("$name")
  done < <(for m in "$@"; do
    modprobe -d "$kernel" -S "$version" --show-depends "$m" ||
      die "module $m is not in $package"
  done | grep '^insmod ')
  printf '%s\n' "${order[@]}" >"$initrd/lib/modules/order"
}
#
# guest_run NAME PARENT COMMAND [ARGUMENT...] writes the command, to be run
# in the current directory (inside the checkout), into a run folder made in
# the checkout's folder PARENT; then calls the caller's `start_guest RUN`
# (RUN: the run folder, relative to the checkout), which starts QEMU in the
# background with the guest's output in RUN/output, the command's status in
# RUN/status ("setup" when the guest could not be set up) and the kernel's
# console in RUN/console. It streams the output here while the guest runs,
# stops it after `timeout` seconds, says what went wrong when the command
# did not run to its end, and returns the command's status.

qemu_pid=
dir=
guest_run() {
  local name=$1 parent=$2 here status
  shift 2
  [ $# -gt 0 ] || die "run needs a command"
  here=$(pwd)
  case "$here/" in "$root"/*) ;; *) die "run from inside $root" ;; esac
  case "$root" in *[[:space:]]*) die "the checkout's path has a space: $root" ;; esac

  mkdir -p "$root/$parent"
  dir=$(mktemp -d "$root/$parent/$name.XXXXXX")
  cleanup() {
    if [ -n "$qemu_pid" ]; then
      kill "$qemu_pid" 2>/dev/null || true
      wait "$qemu_pid" 2>/dev/null || true
    fi
    [ -z "$dir" ] || rm -rf "$dir"
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  {
    echo "cd $(printf '%q' "$here") || exit 125"
    printf '%q ' "$@"
    echo
  } >"$dir/command"
  : >"$dir/output"
  start_guest "${dir#"$root"/}" </dev/null >"$dir/qemu.log" 2>&1
  qemu_pid=$!
  tail -n +1 -f --pid="$qemu_pid" "$dir/output" &
  local tail_pid=$! waited=0
  while kill -0 "$qemu_pid" 2>/dev/null; do
    if [ "$waited" -ge "$timeout" ]; then
      kill "$qemu_pid" 2>/dev/null || true
      echo "$name: the guest ran for more than $timeout s; stopped" >&2
      break
    fi
    sleep 1
    waited=$((waited + 1))
  done
  wait "$qemu_pid" 2>/dev/null || true
  qemu_pid=
  wait "$tail_pid" 2>/dev/null || true

  if [ ! -s "$dir/status" ]; then
    echo "$name: the guest ended without running the command to its end" >&2
    echo "--- QEMU" >&2
    cat "$dir/qemu.log" >&2
    echo "--- the guest's kernel and init" >&2
    tail -n 60 "$dir/console" >&2
    exit 1
  fi
  status=$(cat "$dir/status")
  if [ "$status" = setup ]; then
    echo "$name: the guest could not be set up:" >&2
    tail -n 60 "$dir/console" >&2
    exit 1
  fi
  return "$status"
}
