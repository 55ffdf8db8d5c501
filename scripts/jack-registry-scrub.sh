#!/usr/bin/env bash
# Frees the slots of JACK servers that are gone from JACK's shared-memory
# registry (/dev/shm/jack-shm-registry).
#
# The registry has room for eight servers. A server that ends normally
# frees its slot, but one that is killed outright (SIGKILL, a crash, the end
# of a session) leaves it taken, and JACK only reclaims a stale slot for a
# server of the same name. The tests name their private servers after their
# process, so stale slots pile up until no new server starts ("Too many
# servers already active"). Run before the tests; only slots whose process
# no longer exists are cleared. Layout (JACK 1.9): a 24-byte header, then
# eight slots of 264 bytes, each a 32-bit pid and the server's name.
set -euo pipefail

registry=/dev/shm/jack-shm-registry
[ -w "$registry" ] || exit 0
magic=$(od -An -t x4 -N 4 "$registry" | tr -d ' ')
hdr_len=$(od -An -t u4 -j 16 -N 4 "$registry" | tr -d ' ')
# "JACK" as JACK writes it, and the header size of that layout.
[ "$magic" = "4a41434b" ] && [ "$hdr_len" = 2136 ] || exit 0

for slot in 0 1 2 3 4 5 6 7; do
  offset=$((24 + slot * 264))
  pid=$(od -An -t u4 -j "$offset" -N 4 "$registry" | tr -d ' ')
  [ "$pid" != 0 ] || continue
  kill -0 "$pid" 2>/dev/null && continue
  [ -e "/proc/$pid" ] && continue
  name=$(dd if="$registry" bs=1 skip=$((offset + 4)) count=64 status=none | tr -d '\0')
  echo "jack-registry-scrub: freeing the slot of $name (process $pid is gone)"
  dd if=/dev/zero of="$registry" bs=1 seek="$offset" count=264 conv=notrunc status=none
done
