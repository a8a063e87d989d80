#!/usr/bin/env bash
# Runs every GoogleTest program of a build once whole (all its tests in one process, in order)
# and once whole with --gtest_shuffle, besides the CTest run that gives each test a process of
# its own: a test that leaves state behind fails here. The programs, their working folders and
# their environment come from CTest. A skipped test fails the run: nothing is skipped silently.
# Programs that test the network re-execute themselves inside namespaces of their own; they are
# run as they are, with their arguments passed through.
#   run-test-programs.sh BUILD_DIR [JOBS]
# TARVIC_SHUFFLE_SEED picks the shuffle seed (default: a new one, printed, for each run).
set -euo pipefail
build=$(cd "$1" && pwd)
jobs=${2:-4}
logs="$build/whole-runs"
rm -rf "$logs"
mkdir -p "$logs"
seed=${TARVIC_SHUFFLE_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}
echo "whole runs: shuffle seed $seed (TARVIC_SHUFFLE_SEED=$seed repeats it); logs in $logs"

# One line per program (programs.tsv): program, working folder, environment (NAME=value;...), and the tests CTest
# runs alone because they measure time, or that need a process of their own (label "own-process"): left out here.
(cd "$build" && ctest --show-only=json-v1) | python3 -c '
import json, sys
seen, timing = {}, {}
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    filters = [a[len("--gtest_filter="):] for a in cmd[1:] if a.startswith("--gtest_filter=")]
    if len(cmd) < 2 or not filters:
        continue
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = props.get("ENVIRONMENT", [])
    seen.setdefault(cmd[0], (props.get("WORKING_DIRECTORY", "."), ";".join(env)))
    if props.get("RUN_SERIAL") or "own-process" in props.get("LABELS", []):
        timing.setdefault(cmd[0], []).append(filters[0])
for exe, (cwd, env) in sorted(seen.items()):
    print("\x1f".join((exe, cwd, env, ":".join(timing.get(exe, [])))))
' > "$logs/programs.tsv"
[ -s "$logs/programs.tsv" ] || { echo "no GoogleTest programs found in $build" >&2; exit 1; }

run_one() {
  local exe=$1 cwd=$2 env=$3 timing=$4 mode=$5 seed=$6 logs=$7
  local name log rc=0
  name=$(basename "$exe")
  log="$logs/$name.$mode.log"
  local -a args=()
  [ "$mode" = shuffled ] && args=(--gtest_shuffle "--gtest_random_seed=$seed")
  [ -n "$timing" ] && args+=("--gtest_filter=-$timing")
  local -a vars=()
  [ -n "$env" ] && IFS=';' read -r -a vars <<< "$env"
  local t0=$SECONDS try
  # Like the CTest step, a program that fails runs once more: it fails the run only when it fails
  # again, and either way the first failure is printed and named in the summary.
  for try in 1 2; do
    rc=0
    (cd "$cwd" && env "${vars[@]}" timeout 900 "$exe" "${args[@]}") > "$log" 2>&1 || rc=$?
    if [ $rc -eq 0 ] && grep -q '^\[  SKIPPED \]' "$log"; then
      echo "$name ($mode): tests were skipped:"; grep '^\[  SKIPPED \]' "$log" | sort -u | head -20
      rc=1
    fi
    [ $rc -eq 0 ] && break
    echo "FAILED $name ($mode, run $try, exit $rc, $((SECONDS - t0)) s); the end of $log:"
    grep -E '^\[  FAILED  \]|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error|SUMMARY' "$log" | head -30
    tail -n 15 "$log"
    cp "$log" "$log.run$try"
    echo "$name ($mode) run $try" >> "$logs/failed-runs.txt"
  done
  [ $rc -eq 0 ] || return 1
  echo "ok $name ($mode, $((SECONDS - t0)) s)"
}
export -f run_one

status=0
# Fields apart by the unit separator: a tab would run empty fields together.
while IFS=$'\x1f' read -r exe cwd env timing; do
  for mode in whole shuffled; do
    printf '%s\0%s\0%s\0%s\0%s\0' "$exe" "$cwd" "$env" "$timing" "$mode"
  done
done < "$logs/programs.tsv" |
  xargs -0 -n 5 -P "$jobs" bash -c 'run_one "$1" "$2" "$3" "$4" "$5" "'"$seed"'" "'"$logs"'"' _ || status=1
if [ -s "$logs/failed-runs.txt" ]; then
  echo "whole runs that failed (a program named once passed its second run; shuffle seed $seed):"
  sort "$logs/failed-runs.txt" | sed 's/^/  /'
fi
exit $status
