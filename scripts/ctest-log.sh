# shellcheck shell=bash
# Sourced by test.sh and stress-tests.sh: reads ctest's log of its last run.

# test_output NAME: the output of test NAME in ctest's log of its last run
# in build/.
test_output() {
  awk -v name="$1" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / && substr($0, index($0, ": ") + 2) == name { on = 1; next }
    on && /^Output:$/ { getline; out = 1; next }
    out && /^<end of output>$/ { exit }
    out { print }
  ' build/Testing/Temporary/LastTest.log
}

# failed_tests: the names of the tests that failed in ctest's last run in
# build/, one a line.
failed_tests() {
  [ -f build/Testing/Temporary/LastTestsFailed.log ] || return 0
  cut -d: -f2- build/Testing/Temporary/LastTestsFailed.log
}
