#!/usr/bin/env bash
# Runs each libFuzzer target of a TARVIC_FUZZ build for a bounded time from its seed corpus in
# the repository (new inputs go to a scratch copy, never into the repository). A crash, a leak,
# a time-out of one input or running out of memory fails the run; the input that did it is kept
# beside the log and printed in hex. Each target runs with a home of its own (scripts/own-home.sh).
#   run-fuzz.sh FUZZ_BUILD_DIR [SECONDS] [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-20}
jobs=${3:-4}
list="$build/fuzz-targets.txt"
[ -s "$list" ] || { echo "no fuzz targets listed in $list" >&2; exit 1; }
work="$build/fuzz-runs"
rm -rf "$work"
mkdir -p "$work"
# The targets write their input to files; tmpfs keeps that from dominating the time.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/../.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

fuzz_one() {
  local name=$1 exe=$2 corpus=$3 seconds=$4 work=$5 here=$6
  local log="$work/$name.log" rc=0
  mkdir -p "$work/$name"
  # Inside the scratch folder: what a library writes beside itself (a log) stays there; its home is its own.
  (cd "$work" && TARVIC_HOME_LABEL="$name" "$here/own-home.sh" --in "$work/homes/$name" \
    timeout $((seconds * 3 + 60)) "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$work/$name-" "$work/$name" "$corpus") \
    > "$log" 2>&1 || rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAILED $name (exit $rc); from $log:"
    grep -E 'ERROR: |SUMMARY|runtime error|terminate called|what\(\)' "$log" | head -20
    grep -A25 -E '^==[0-9]+==ERROR|runtime error' "$log" | grep -E '^ +#[0-9]+ ' | head -25
    for f in "$work/$name"-*; do
      [ -f "$f" ] || continue
      echo "input $f:"
      od -A x -t x1z -v "$f" | head -40
    done
    return 1
  fi
  echo "ok $name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs in ${seconds} s," \
       "$(grep -E 'cov: [0-9]+' -o "$log" | tail -1)"
}
export -f fuzz_one

status=0
tr '|' '\t' < "$list" | while IFS=$'\t' read -r name exe corpus; do
  printf '%s\0%s\0%s\0' "$name" "$exe" "$corpus"
done | xargs -0 -n 3 -P "$jobs" bash -c 'fuzz_one "$1" "$2" "$3" "'"$seconds"'" "'"$work"'" "'"$here"'"' _ || status=1
exit $status
