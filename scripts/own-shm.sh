#!/bin/sh
# Runs one test program with a /dev/shm of its own: a mount namespace with
# a fresh tmpfs there, which the program's JACK servers, its own clients and
# the programs it starts all share, and no other test program sees.
#
# JACK keeps its servers' registry, their shared memory and every client's
# notification socket in /dev/shm, and names that socket after the client
# alone, not its server. Two test programs running at once (ctest -j) that
# open clients of one name, each on a private server, would take the same
# socket from under each other, and a machine's /dev/shm holds the
# registry of at most eight servers. With a /dev/shm each, neither can
# happen.
#
# The tests ask nothing of it: where there is no right to make a mount
# namespace (not root), the program runs as it is.
#   scripts/own-shm.sh PROGRAM [ARGUMENT...]
set -eu

if [ -z "${FRETLANE_OWN_SHM:-}" ] && [ "$(id -u)" -eq 0 ] && [ -d /dev/shm ] &&
  unshare --mount --propagation private true 2>/dev/null; then
  FRETLANE_OWN_SHM=1
  export FRETLANE_OWN_SHM
  # shellcheck disable=SC2016  # expanded by the inner shell
  exec unshare --mount --propagation private sh -c '
    if ! mount -t tmpfs -o mode=1777 fretlane-shm /dev/shm; then
      echo "own-shm.sh: no /dev/shm of its own; running with the machine'"'"'s" >&2
    fi
    exec "$@"' own-shm "$@"
fi
exec "$@"
