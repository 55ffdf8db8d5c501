#!/usr/bin/env bash
# The load run: builds the program and bench/load, then plays a sustained
# stream of MIDI (3,200 messages/s on all sixteen channels for 10 s by
# default) into the real program with its window, on a private X display and
# a private JACK server, and prints what went in and out, lost and extra
# messages, the program's peak memory and whether its window answered
# throughout. Then the busy-machine run: 250 notes/s through the program and
# through a plain connection while two busy processes load the processors,
# with notes lost, xruns, lateness and the program's CPU, with its window
# shown and not shown (the engine's share); and the periods run, the same
# notes through the program at 64, 256, 1,024 and 4,096 frames, every one of
# which must come out. Not part of the tests. Extra
# arguments go to load_bench, e.g.
#   scripts/load.sh --seconds 60 --rate 5000 --period 512 --seed 7
#   scripts/load.sh --only busy --rounds 5 --busy-seconds 20
#   scripts/load.sh --only periods --periods 1024,2048,4096
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target fretlane load_bench
# With a /dev/shm of its own, as under ctest: on a machine where other
# programs run JACK servers, the machine's registry may hold no room for
# the run's own.
scripts/own-shm.sh build/bench/load/load_bench "$@"
