#!/usr/bin/env bash
# A mutation check: each mutant in scripts/mutants.txt (a one-line fault: a
# comparison flipped, an off-by-one, a call dropped, a constant changed) is
# put into a scratch copy of the sources, the test programs that cover its
# file are built and run, and the fault is put back. A mutant is killed when
# one of its programs fails; the failing tests are what killed it. A mutant
# that does not build is stillborn and counts for nothing.
#
# The scratch copy (and its build) stays between runs, so that a second run
# builds only what the mutants touch. The checkout itself is never changed.
#   scripts/mutants.sh                  # every mutant
#   scripts/mutants.sh M03 M17          # these alone
#   scripts/mutants.sh --all M03        # every program of it, not only up
#                                       # to the first that kills it
#   scripts/mutants.sh --baseline       # the programs without any mutant
# FRETLANE_MUTANTS_SCRATCH: the scratch folder (default /tmp/fretlane-mutants).
# FRETLANE_MUTANTS_JOBS: build jobs (default 4).
# FRETLANE_MUTANTS_LIST: another list of mutants (default scripts/mutants.txt).
#
# A line of scripts/mutants.txt:
#   ID FILE PROGRAM[,PROGRAM...] :: TEXT => REPLACEMENT
# TEXT must occur exactly once in FILE; REPLACEMENT may be empty (a dropped
# call). A program may carry a test filter, "window_test:*Routing*", and a
# MIDI world other than a private jackd, "pipewire/engine_midi_test" or
# "alsa/alsa_seq_test" (in the ALSA guest).
set -euo pipefail
# Read whole before it runs: an edit of this file meanwhile changes nothing.
{
cd "$(dirname "$0")/.."
source_dir=$PWD
scratch=${FRETLANE_MUTANTS_SCRATCH:-/tmp/fretlane-mutants}
jobs=${FRETLANE_MUTANTS_JOBS:-4}
list=${FRETLANE_MUTANTS_LIST:-$source_dir/scripts/mutants.txt}

all=0
baseline=0
wanted=()
for argument in "$@"; do
  case $argument in
    --all) all=1 ;;
    --baseline) baseline=1 ;;
    -*) echo "usage: $0 [--all] [--baseline] [ID...]" >&2; exit 2 ;;
    *) wanted+=("$argument") ;;
  esac
done

src=$scratch/src
# Inside the scratch checkout, where the ALSA guest sees it (the copy below
# leaves it alone: build folders are not the checkout's files).
build=$src/build
logs=$scratch/logs
mkdir -p "$src" "$logs"
# The sources as they are in the checkout (its files, tracked or not yet),
# build folders and history left out. A file is copied only when its bytes
# differ, and then with a new time: the scratch build redoes what changed,
# and never keeps an object built from a mutant.
git -C "$source_dir" ls-files -co --exclude-standard -z |
  while IFS= read -r -d '' file; do
    [ -f "$source_dir/$file" ] || continue
    if ! cmp -s "$source_dir/$file" "$src/$file"; then
      mkdir -p "$(dirname "$src/$file")"
      cp "$source_dir/$file" "$src/$file"
    fi
  done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$logs/configure.log"
fi

mutated=""
restore() {
  if [ -n "$mutated" ]; then
    cp "$source_dir/$mutated" "$src/$mutated"  # a new time: built again
    mutated=""
  fi
}
trap restore EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs one program (PROGRAM or PROGRAM:FILTER); prints what failed in it,
# nothing when it passed.
run_program() {
  local run=$1 log=$2 program filter rc=0 world=()
  local here=$build/tests program_path
  if [[ $run == pipewire/* ]]; then
    world=("$src/scripts/pipewire-world.sh")
    run=${run#pipewire/}
  elif [[ $run == alsa/* ]]; then
    # The guest runs a command from inside the checkout it mounts: the
    # scratch copy, with its build.
    world=("$src/scripts/alsa-guest.sh" run)
    here=$src
    run=${run#alsa/}
  fi
  program=${run%%:*}
  filter=""
  [ "$program" != "$run" ] && filter=${run#*:}
  local arguments=()
  [ -n "$filter" ] && arguments+=("--gtest_filter=$filter")
  # fault_test's unplugged cases run as a test of their own in ctest.
  [ "$program" = fault_test ] && [ -z "$filter" ] && arguments+=("--gtest_filter=-*Unplugged*")
  program_path=$build/tests/$program
  (cd "$here" && timeout 400 "$src/scripts/own-shm.sh" "${world[@]}" "$program_path" "${arguments[@]}") \
    >"$log" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] && return 0
  local failed
  failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\.[A-Za-z0-9_/]*\).*/\1/p' "$log" | sort -u |
    tr '\n' ' ')
  if [ -n "$failed" ]; then
    echo "$program: ${failed% }"
  elif [ "$rc" -eq 124 ]; then
    echo "$program: timed out"
  else
    echo "$program: ended with $rc"
  fi
}

programs_of() { tr ',' '\n' <<<"$1"; }

if [ "$baseline" -eq 1 ]; then
  runs=$(grep -v '^\s*\(#\|$\)' "$list" | awk '{print $3}' | tr ',' '\n' | sort -u)
  targets=$(sed 's/:.*//; s/^pipewire\///; s/^alsa\///' <<<"$runs" | sort -u | tr '\n' ' ')
  # shellcheck disable=SC2086  # one target a word
  cmake --build "$build" -j"$jobs" --target $targets >"$logs/baseline-build.log"
  for run in $runs; do
    result=$(run_program "$run" "$logs/baseline-${run//[:*\/]/_}.log")
    echo "baseline $run: ${result:-passed}"
  done
  exit 0
fi

results=$scratch/results.txt
: >"$results"
killed=0
survived=0
stillborn=0
while IFS= read -r line; do
  case $line in '' | '#'*) continue ;; esac
  read -r id file programs _ <<<"$line"
  if [ "${#wanted[@]}" -gt 0 ] && ! printf '%s\n' "${wanted[@]}" | grep -qx "$id"; then continue; fi
  change=${line#* :: }
  if [[ $change == *" =>" ]]; then
    from=${change% =>}
    to=""
  else
    from=${change%% => *}
    to=${change#* => }
  fi
  count=$(grep -cF -- "$from" "$src/$file" || true)
  if [ "$count" != 1 ]; then
    echo "$id $file: the text is there $count times: $from" | tee -a "$results"
    continue
  fi
  at=$(grep -nF -- "$from" "$src/$file" | cut -d: -f1)
  mutated=$file
  FROM=$from TO=$to perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/' "$src/$file"
  where="$file:$at"
  targets=$(programs_of "$programs" | sed 's/:.*//; s/^pipewire\///; s/^alsa\///' | sort -u | tr '\n' ' ')
  # shellcheck disable=SC2086  # one target a word
  if ! cmake --build "$build" -j"$jobs" --target $targets >"$logs/$id-build.log" 2>&1; then
    restore
    stillborn=$((stillborn + 1))
    printf '%s %s stillborn (does not build): %s => %s\n' "$id" "$where" "$from" "$to" |
      tee -a "$results"
    continue
  fi
  killers=""
  for run in $(programs_of "$programs"); do
    result=$(run_program "$run" "$logs/$id-${run//[:*\/]/_}.log")
    if [ -n "$result" ]; then
      killers+="${killers:+; }$result"
      [ "$all" -eq 0 ] && break
    fi
  done
  restore
  if [ -n "$killers" ]; then
    killed=$((killed + 1))
    printf '%s %s killed by %s\n' "$id" "$where" "$killers" | tee -a "$results"
  else
    survived=$((survived + 1))
    printf '%s %s SURVIVED: %s => %s\n' "$id" "$where" "$from" "$to" | tee -a "$results"
  fi
done <"$list"
echo "killed $killed, survived $survived, stillborn $stillborn" | tee -a "$results"
exit
}
