#!/usr/bin/env bash
# Builds the tests that matter under the sanitizers and runs them:
#   build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer (with leak
#                checks): the rules, the plain window helpers, the one-copy
#                lock and the stop signals on the event loop, the settings
#                file on its own, the engine behind a fake system and over
#                JACK, the watch for a JACK server, the settings store (alone
#                and in the window), the window, the fault tests, ports that
#                come and go, the harness itself.
#   build-tsan/  ThreadSanitizer: the engine behind a fake system and over
#                JACK (input thread, worker, caller), the watch for a JACK
#                server (its thread against the caller), the window (GUI thread against the worker and
#                the input thread), the fault tests and ports that come and
#                go (the GUI thread's port changes against the worker's
#                sends), the harness itself.
# Each runs with a /dev/shm of its own, as under ctest (scripts/own-shm.sh).
# Suppressions, for reports inside third-party libraries only, are in
# tests/sanitizers/. Prints "sanitizers: N passed, M failed" at the end.
#   scripts/sanitizers.sh [address|thread]...   (default: both)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(address thread)

# The test programs for each; each runs with a hang bound of 10 minutes.
asan_tests=(engine_rules_test ui_logic_test one_copy_test app_loop_test settings_file_test engine_thread_test
            engine_midi_test jack_watch_test store_test startup_system_test settings_toolkit_test
            settings_window_test settings_window_only_test window_test window_only_test fault_test
            jack_stop_test ports_test harness_test)
tsan_tests=(engine_thread_test engine_midi_test jack_watch_test window_test window_only_test fault_test
            jack_stop_test ports_test harness_test)

# A client of the private JACK servers may stall far beyond a period the
# first time it goes through a sanitizer's checks; the servers wait for it.
# Not for long: a client that stops in mid-cycle (killed, or stuck) holds
# such a server for about ten times this, and every new client's open waits
# meanwhile (measured with jackd 1.9.21: with 20000, not back after 3
# minutes; with 5000, back after 40 s).
export FRETLANE_JACK_SLOW_CLIENTS_MS=5000
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:print_suppressions=0:second_deadlock_stack=1:history_size=4"

passed=0
failed=0
failed_names=()
run() {
  local dir=$1 name=$2
  shift 2
  local log="$dir/tests/$name.log"
  if [ ! -x "$dir/tests/$name" ]; then
    echo "sanitizers: $dir/tests/$name was not built"
    failed=$((failed + 1))
    failed_names+=("$dir:$name")
    return
  fi
  local start=$SECONDS
  local ok=0
  (cd "$dir/tests" && timeout --kill-after=10 600 "$root/scripts/own-shm.sh" "./$name" "$@") >"$log" 2>&1 && ok=1
  if [ $ok -eq 1 ]; then
    echo "sanitizers: $dir $name passed ($((SECONDS - start)) s)"
    passed=$((passed + 1))
  else
    echo "sanitizers: $dir $name FAILED ($((SECONDS - start)) s); the end of $log:"
    grep -E 'ERROR: |WARNING: |SUMMARY: |runtime error|FAILED|Failure' "$log" | head -n 40 || true
    tail -n 40 "$log"
    failed=$((failed + 1))
    failed_names+=("$dir:$name")
  fi
}

for kind in "${kinds[@]}"; do
  case $kind in
    address) dir=build-asan; tests=("${asan_tests[@]}") ;;
    thread) dir=build-tsan; tests=("${tsan_tests[@]}") ;;
    *) echo "unknown sanitizer $kind" >&2; exit 2 ;;
  esac
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRETLANE_SANITIZE="$kind" \
    -DFRETLANE_BENCH=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target "${tests[@]}"
  for t in "${tests[@]}"; do run "$dir" "$t"; done
done

[ ${#failed_names[@]} -gt 0 ] && echo "sanitizers: failed: ${failed_names[*]}"
echo "sanitizers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
