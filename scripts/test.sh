#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the
# tests that matter again under AddressSanitizer/UndefinedBehaviorSanitizer
# and ThreadSanitizer, then each fuzz target for 20 s.
# The tests start their own JACK servers and X displays.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/sanitizers.sh
fuzz/run.sh 20
