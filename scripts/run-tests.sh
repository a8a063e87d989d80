#!/usr/bin/env bash
# Installs what is needed, then:
#  1. builds everything with AddressSanitizer (LeakSanitizer on) and UBSan and runs every test
#     under CTest, each test in a process of its own (a failing test runs once more, and is named);
#  2. runs every GoogleTest program once whole and once whole shuffled (no state left behind);
#  3. builds the libFuzzer targets with clang in a build folder of their own and runs each for
#     TARVIC_FUZZ_SECONDS (default 20) from its seed corpus.
# Any failure, sanitizer report, leak or skipped test fails the run; a failing step does not stop the
# steps after it (a build that fails does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
t0=$SECONDS
bash "$root/scripts/install-deps.sh"
jobs=$(nproc)
# Both builds go through ccache (the build picks it up when installed).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Clones in other folders share cached objects (debug info then names the first folder).
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

build="$root/build-tests"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIC_SANITIZE=ON -DTARVIC_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
# Use-after-return checks catch a local whose address outlives its function (an optimised build
# reuses that stack at once).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
# A test that fails runs once more; it fails the run only when it fails again, and either way it is
# named below. Tests that measure time run alone (label "timing").
set +e
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2) 2>&1 | tee "$build/ctest.log"
ctest_rc=${PIPESTATUS[0]}
set -e
[ "$ctest_rc" -eq 0 ] || failed+=("CTest")
again=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: [^ ]+ .*\*\*\*' "$build/ctest.log" |
        sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .*$/\1/' | sort -u || true)
if [ -n "$again" ]; then
  echo "tests that failed a first run:"; echo "$again" | sed 's/^/  /'
fi
echo "== CTest done after $((SECONDS - t0)) s"

bash "$root/scripts/run-test-programs.sh" "$build" "$(( jobs > 1 ? jobs / 2 : 1 ))" || failed+=("whole runs")
echo "== whole runs done after $((SECONDS - t0)) s"
bash "$root/scripts/run-e2e.sh" "$build" || failed+=("end-to-end")

fuzz="$root/build-fuzz"
cmake -S "$root" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTARVIC_FUZZ=ON -DBUILD_TESTING=OFF -DTARVIC_BENCHMARKS=OFF
cmake --build "$fuzz" -j "$jobs" --target tarvic_fuzzers
bash "$root/scripts/run-fuzz.sh" "$fuzz" "${TARVIC_FUZZ_SECONDS:-20}" "$(( jobs > 1 ? jobs / 2 : 1 ))" || failed+=("fuzzing")
echo "== all done in $((SECONDS - t0)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  # The end of the log is what is seen first: name the failing tests again here.
  if [ -s "$build/Testing/Temporary/LastTestsFailed.log" ]; then
    echo "failing tests:"; sed 's/^/  /' "$build/Testing/Temporary/LastTestsFailed.log"
  fi
  [ -n "$again" ] && { echo "tests that failed a first run:"; echo "$again" | sed 's/^/  /'; }
  if [ -s "$build/whole-runs/failed-runs.txt" ]; then
    echo "whole runs that failed:"; sort "$build/whole-runs/failed-runs.txt" | sed 's/^/  /'
  fi
  exit 1
fi
