#!/usr/bin/env bash
# Builds the engine benchmark into build/ and runs it. It starts its own
# JACK servers (dummy driver) and needs no sound card or display. Arguments
# go to the bench: --notes N, --cpu-seconds S, --cpu-period FRAMES,
# --worker-fifo PRIORITY, --dump DIR. The figures go to stdout (a table,
# then one line of JSON), progress to stderr.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target engine_bench >&2
exec build/bench/engine_bench "$@"
