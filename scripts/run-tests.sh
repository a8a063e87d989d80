#!/usr/bin/env bash
# Installs the test tools, then builds one tree with clang (build-tests): the program, the libraries and the
# tests with AddressSanitizer (LeakSanitizer on) and UBSan, and the same library objects carry the fuzzer's
# coverage hooks, so the libFuzzer targets only need linking. Then:
#  1. runs every GoogleTest program whole, its order shuffled (scripts/run-test-programs.sh; seed printed);
#  2. runs under CTest, each in a process of its own, the tests that need one (label "own-process") and the
#     tests that measure time (label "timing", alone);
#  3. plays the end-to-end run (scripts/run-e2e.sh);
#  4. links the libFuzzer targets and runs each for TARVIC_FUZZ_SECONDS (default 20) from its seed corpus.
# Any failure, sanitizer report, leak or skipped test fails the run; a failing step does not stop the steps
# after it (a build that fails does). The log ends with each step's wall time, then what failed, by name.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
t_start=$SECONDS
steps=()
step_t0=$SECONDS
step_done() { steps+=("$(printf '%-12s %6d s' "$1" $((SECONDS - step_t0)))"); step_t0=$SECONDS; }

bash "$root/scripts/install-deps.sh" --tests
step_done install

# ccache serves later runs (a first run on a clean machine has nothing cached).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Clones in other folders share cached objects.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
build=${TARVIC_TEST_BUILD:-$root/build-tests}
# -O1 with line tables: what the sanitizers need for their reports, at a fraction of a full -O2 -g build;
# the tests' own sources at -O0 (they run once; the libraries they test keep -O1).
flags="-O1 -gline-tables-only -DNDEBUG"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld \
  -DTARVIC_SANITIZE=ON -DTARVIC_FUZZ=ON -DTARVIC_PCH=ON -DTARVIC_TEST_FLAGS=-O0 -DTARVIC_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs"
step_done build

export QT_QPA_PLATFORM=offscreen
# Use-after-return checks catch a local whose address outlives its function (an optimised build
# reuses that stack at once).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
summary="$build/failures.txt"
: > "$summary"

set +e
# Twice as many programs as cores: the network tests spend most of their time waiting for replies.
bash "$root/scripts/run-test-programs.sh" "$build" $((jobs * 2))
rc=$?
set -e
[ $rc -eq 0 ] || failed+=("whole runs")
if [ -s "$build/whole-runs/failed-tests.txt" ]; then
  { echo "whole runs that failed (program: tests):"; sed 's/^/  /' "$build/whole-runs/failed-tests.txt"; } >> "$summary"
fi
step_done "whole runs"

# A test that fails runs once more; it fails the run only when it fails again, and either way it is
# named below. Tests that measure time run alone (RUN_SERIAL).
set +e
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2 -L 'own-process|timing') \
  2>&1 | tee "$build/ctest.log"
rc=${PIPESTATUS[0]}
set -e
[ $rc -eq 0 ] || failed+=("CTest")
# CTest counts a skipped test as passed: here it fails the run, as in the whole runs.
skipped=$(grep -E '\*\*\*Skipped|[0-9]+ - .* \(Skipped\)' "$build/ctest.log" || true)
if [ -n "$skipped" ]; then
  failed+=("CTest (skipped tests)")
  { echo "skipped tests:"; echo "$skipped" | sed 's/^/  /'; } >> "$summary"
fi
if [ $rc -ne 0 ] && [ -s "$build/Testing/Temporary/LastTestsFailed.log" ]; then
  { echo "CTest tests that failed:"; sed 's/^[0-9]*:/  /' "$build/Testing/Temporary/LastTestsFailed.log"; } >> "$summary"
fi
again=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: [^ ]+ .*\*\*\*' "$build/ctest.log" |
        sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .*$/\1/' | sort -u || true)
if [ -n "$again" ]; then
  echo "tests that failed a first run:"; echo "$again" | sed 's/^/  /'
  { echo "CTest tests that failed a first run:"; echo "$again" | sed 's/^/  /'; } >> "$summary"
fi
step_done tests

set +e
bash "$root/scripts/run-e2e.sh" "$build" 2>&1 | tee "$build/e2e.log"
rc=${PIPESTATUS[0]}
set -e
if [ $rc -ne 0 ]; then
  failed+=("end-to-end")
  { echo "end-to-end phases that failed:"; grep -E '^== end-to-end: .* FAILED' "$build/e2e.log" | sed 's/^== end-to-end: /  /'; } >> "$summary"
fi
step_done end-to-end

cmake --build "$build" -j "$jobs" --target tarvic_fuzzers
step_done "fuzz build"
set +e
bash "$root/scripts/run-fuzz.sh" "$build" "${TARVIC_FUZZ_SECONDS:-20}" "$jobs" 2>&1 | tee "$build/fuzz.log"
rc=${PIPESTATUS[0]}
set -e
if [ $rc -ne 0 ]; then
  failed+=("fuzzing")
  { echo "fuzz targets that failed:"; grep -E '^FAILED ' "$build/fuzz.log" | sed 's/^FAILED /  /'; } >> "$summary"
fi
step_done fuzzing

echo
echo "== steps (wall time, $jobs cores)"
printf '  %s\n' "${steps[@]}"
printf '  %-12s %6d s\n' total $((SECONDS - t_start))
if [ ${#failed[@]} -gt 0 ]; then
  # The end of the log is what is seen first: what failed, by name, comes last.
  cat "$summary"
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all steps passed"
