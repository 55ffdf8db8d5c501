#!/usr/bin/env bash
# Runs the whole test suite N times (default 10) beside two busy processes,
# one per processor of a two-core machine, as a loaded CI machine or a
# musician's busy computer would be. Prints each failed test with its output
# and ends with a tally; exits non-zero if any run failed. Every run's full
# ctest output is kept in build/stress/.
#   scripts/stress-tests.sh 10
#   scripts/stress-tests.sh 3 -R window_test     # extra arguments go to ctest
#   taskset -c 0,1 scripts/stress-tests.sh 10    # a two-processor machine, as
#                                                # CI's, on a larger one
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ctest-log.sh

runs=${1:-10}
shift || true
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [RUNS] [CTEST ARGUMENTS...]" >&2; exit 2; }

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Each ends by itself too if this script is killed outright.
for _ in 1 2; do
  sh -c 'while kill -0 "$1" 2>/dev/null; do i=0; while [ $i -lt 200000 ]; do i=$((i + 1)); done; done' \
    busy "$$" &
  busy+=($!)
done

logs=build/stress
rm -rf "$logs"
mkdir -p "$logs"
failed_runs=0
failures=0
started=$SECONDS
for run in $(seq "$runs"); do
  rm -f build/Testing/Temporary/LastTestsFailed.log
  log=$logs/run-$run.log
  run_started=$SECONDS
  if ctest --test-dir build -j"$(nproc)" --output-on-failure --test-output-size-failed 4000000 \
    "$@" >"$log" 2>&1; then
    echo "run $run/$runs: passed ($((SECONDS - run_started)) s)"
    continue
  fi
  failed_runs=$((failed_runs + 1))
  echo "run $run/$runs: FAILED ($((SECONDS - run_started)) s; whole output in $log)"
  names=$(failed_tests)
  if [ -z "$names" ]; then
    failures=$((failures + 1))
    tail -n 20 "$log" | sed 's/^/    | /'
    continue
  fi
  while IFS= read -r name; do
    failures=$((failures + 1))
    output=$logs/run-$run-$name.log
    test_output "$name" >"$output"
    echo "  $name failed:"
    # The failed checks, then the end of the output.
    grep -A 8 -E ': Failure$|Sanitizer|SIGSEGV' "$output" | head -n 80 | sed 's/^/    | /' || true
    echo "    | ..."
    tail -n 15 "$output" | sed 's/^/    | /'
  done <<<"$names"
done
echo "stress-tests: $runs runs in $((SECONDS - started)) s beside two busy processes:" \
  "$failed_runs failed runs, $failures failed tests"
[ "$failed_runs" -eq 0 ]
