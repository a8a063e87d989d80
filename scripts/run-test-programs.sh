#!/usr/bin/env bash
# Runs every GoogleTest program of a build whole (all its tests in one process), its order shuffled: a
# test that leaves state behind, or that passes only after another, fails here. The programs, their
# working folders and their environment come from CTest; the cases CTest runs alone (label "timing", or
# "own-process": they need a process of their own) are left out. A skipped test fails the run: nothing is
# skipped silently. Each program runs in an empty scratch folder, which must still be empty afterwards: a
# test writes nothing into the folder it is started from. Its home is a folder of its own too
# (scripts/own-home.sh: BUILD_DIR/whole-runs/homes/<program>, kept for a look at what it wrote).
# Programs that test the network re-execute themselves inside namespaces of their own; they are run as
# they are.
#   run-test-programs.sh BUILD_DIR [JOBS]
# TARVIC_SHUFFLE_SEED picks the shuffle seed (default: a new one, printed).
# Writes BUILD_DIR/whole-runs/failed-tests.txt: a line per failed program, with the tests that failed.
set -euo pipefail
build=$(cd "$1" && pwd)
jobs=${2:-4}
logs="$build/whole-runs"
rm -rf "$logs"
mkdir -p "$logs/cwd"
seed=${TARVIC_SHUFFLE_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}
echo "whole runs: shuffle seed $seed (TARVIC_SHUFFLE_SEED=$seed repeats it); logs in $logs"

# One line per program (programs.tsv), the longest first, so they start while the others fill the
# remaining cores: program, environment (NAME=value;...), the cases left out. How long each took in this
# build's last whole runs (BUILD_DIR/whole-runs.seconds) orders them; a build not run yet (a fresh clone)
# takes the times of scripts/whole-runs.seconds, a run of this tree's programs on eight cores. A program not
# timed yet comes first, and without times the programs with most tests do. By their tests alone a few long
# programs of few tests (those that start the program, the shipped channel's saves) would start last on two
# cores and end long after the rest.
measured="$build/whole-runs.seconds"
durations=$measured
[ -s "$durations" ] || durations="$(cd "$(dirname "$0")" && pwd)/whole-runs.seconds"
(cd "$build" && ctest --show-only=json-v1) | python3 -c '
import json, os, sys
seconds = {}
try:
    for line in open(sys.argv[1]):
        name, _, value = line.strip().partition(" ")
        if value.isdigit():
            seconds[name] = int(value)
except OSError:
    pass
seen, alone, count = {}, {}, {}
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    # The launcher that gives each test its home: this runner gives each program one itself.
    if cmd and cmd[0].endswith("/own-home.sh"):
        cmd = cmd[1:]
    filters = [a[len("--gtest_filter="):] for a in cmd[1:] if a.startswith("--gtest_filter=")]
    if len(cmd) < 2 or not filters:
        continue
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = props.get("ENVIRONMENT", [])
    seen.setdefault(cmd[0], ";".join(env))
    count[cmd[0]] = count.get(cmd[0], 0) + 1
    if props.get("RUN_SERIAL") or "own-process" in props.get("LABELS", []):
        alone.setdefault(cmd[0], []).append(filters[0])
untimed = float("inf")
for exe in sorted(seen, key=lambda e: (-seconds.get(os.path.basename(e), untimed), -count[e], e)):
    print("\x1f".join((exe, seen[exe], ":".join(alone.get(exe, [])))))
' "$durations" > "$logs/programs.tsv"
[ -s "$logs/programs.tsv" ] || { echo "no GoogleTest programs found in $build" >&2; exit 1; }

# The tests a failed run names: those GoogleTest lists as failed, or the one that was running when the
# program died (a sanitizer report or a crash ends it before the list).
failed_tests() {
  local log=$1 names
  names=$(grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | awk '{print $4}' | sed 's/,$//' | sort -u | tr '\n' ' ')
  if [ -z "$names" ]; then
    names=$(awk '/^\[ RUN      \]/ {t=$4} /^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/ {t=""} END {if (t != "") print t " (did not finish)"}' "$log")
  fi
  # A leak is reported at exit, after every test passed.
  grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log" && names="${names:+$names }(LeakSanitizer: memory leaked)"
  echo "${names:-(no test named: see the log)}"
}
export -f failed_tests

run_one() {
  local exe=$1 env=$2 alone=$3 seed=$4 logs=$5
  local name log rc=0 scratch
  name=$(basename "$exe")
  log="$logs/$name.log"
  local -a args=(--gtest_shuffle "--gtest_random_seed=$seed")
  [ -n "$alone" ] && args+=("--gtest_filter=-$alone")
  local -a vars=()
  [ -n "$env" ] && IFS=';' read -r -a vars <<< "$env"
  scratch="$logs/cwd/$name"
  local t0=$SECONDS try
  # Like the CTest step, a program that fails runs once more: it fails the run only when it fails
  # again, and either way the first failure is printed and named in the summary.
  for try in 1 2; do
    rc=0
    rm -rf "$scratch"
    mkdir -p "$scratch"
    (cd "$scratch" && env "${vars[@]}" TARVIC_HOME_LABEL="$name" "$own_home" --in "$logs/homes/$name" \
      timeout 1200 "$exe" "${args[@]}") > "$log" 2>&1 || rc=$?
    if [ $rc -eq 0 ] && grep -q '^\[  SKIPPED \]' "$log"; then
      echo "$name: tests were skipped:"; grep '^\[  SKIPPED \]' "$log" | sort -u | head -20
      echo "$name: $(grep '^\[  SKIPPED \]' "$log" | awk '{print $4}' | sort -u | tr '\n' ' ')(skipped)" \
        >> "$logs/failed-tests.txt"
      return 1
    fi
    if [ $rc -eq 0 ] && [ -n "$(ls -A "$scratch")" ]; then
      echo "$name: left files in the folder it was started from ($((SECONDS - t0)) s): $(ls -A "$scratch" | head -10 | tr '\n' ' ')"
      echo "$name: (left $(ls -A "$scratch" | head -5 | tr '\n' ' ')in the folder it was started from)" \
        >> "$logs/failed-tests.txt"
      return 1
    fi
    [ $rc -eq 0 ] && break
    echo "FAILED $name (run $try, exit $rc, $((SECONDS - t0)) s); the end of $log:"
    grep -E '^\[  FAILED  \]|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error|SUMMARY' "$log" | head -30
    tail -n 15 "$log"
    cp "$log" "$log.run$try"
    echo "$name (run $try): $(failed_tests "$log")" >> "$logs/failed-tests.txt"
  done
  echo "$name $((SECONDS - t0))" >> "$logs/seconds.txt"
  [ $rc -eq 0 ] || return 1
  echo "ok $name ($((SECONDS - t0)) s)"
}
export -f run_one
export own_home="$(cd "$(dirname "$0")" && pwd)/own-home.sh"

status=0
# Fields apart by the unit separator: a tab would run empty fields together.
while IFS=$'\x1f' read -r exe env alone; do
  printf '%s\0%s\0%s\0' "$exe" "$env" "$alone"
done < "$logs/programs.tsv" |
  xargs -0 -n 3 -P "$jobs" bash -c 'run_one "$1" "$2" "$3" "'"$seed"'" "'"$logs"'"' _ || status=1
# The next whole runs start the longest programs first (a line per program: name, seconds).
# Into the build: the tree's own times stay as they were measured.
[ ! -s "$logs/seconds.txt" ] || sort "$logs/seconds.txt" > "$measured"
if [ -s "$logs/failed-tests.txt" ]; then
  echo "whole runs that failed (a program named once passed its second run; shuffle seed $seed):"
  sort "$logs/failed-tests.txt" | sed 's/^/  /'
fi
exit $status
