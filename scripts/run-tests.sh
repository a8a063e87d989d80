#!/usr/bin/env bash
# Installs the test tools, then builds one tree with clang (build-tests): the program, the libraries and the
# tests with AddressSanitizer (LeakSanitizer on) and UBSan, and the same library objects carry the fuzzer's
# coverage hooks, so the libFuzzer targets only need linking. Then:
#  1. runs every GoogleTest program whole, its order shuffled (scripts/run-test-programs.sh; seed printed);
#  2. runs under CTest, each in a process of its own, the tests that need one (label "own-process") and the
#     tests that measure time (label "timing", alone among the test programs);
#  3. links the libFuzzer targets and runs each for TARVIC_FUZZ_SECONDS (default 10) from its seed corpus;
#  4. plays the end-to-end run (scripts/run-e2e.sh) all along beside 1 to 3: it starts one program at a
#     time and mostly keeps one core, so on few cores it would otherwise leave the others idle for its length.
#     Its log is printed whole when it has ended.
# Any failure, sanitizer report, leak or skipped test fails the run; a failing step does not stop the steps
# after it (a build that fails does). The log ends with each step's wall time, then what failed, by name.
# The tests run under the home of a user who has used the program (scripts/standin-home.sh), each test
# program with a home of its own inside it (scripts/own-home.sh); after the last step, anything created,
# changed or deleted in that home fails the run, naming the programs it happened under. The real user's
# files of the program are checked the same way.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
t_start=$SECONDS
steps=()
step_t0=$SECONDS
standin_was=
step_done() {
  steps+=("$(printf '%-12s %6d s' "$1" $((SECONDS - step_t0)))")
  step_t0=$SECONDS
  # A change no test program's own comparison saw is the step's.
  if [ -n "$standin_was" ]; then
    local now
    now=$(bash "$root/scripts/home-snapshot.sh" "$standin")
    [ "$now" = "$standin_was" ] || echo "$1" >> "$standin.steps"
    standin_was=$now
  fi
}
# The program's files in the real user's home (and a store TARVIC_REGISTRY names): a snapshot each.
real_files() {
  local d
  for d in "${XDG_CONFIG_HOME:-$HOME/.config}/tarvic" "${XDG_DATA_HOME:-$HOME/.local/share}/tarvic" \
           "${XDG_STATE_HOME:-$HOME/.local/state}/tarvic" "${XDG_CACHE_HOME:-$HOME/.cache}/tarvic"; do
    echo "== $d"; bash "$root/scripts/home-snapshot.sh" "$d"
  done
  if [ -n "${TARVIC_REGISTRY:-}" ]; then
    echo "== $TARVIC_REGISTRY"; ls -l --time-style=+%s.%N "$TARVIC_REGISTRY" 2>/dev/null || true
  fi
}
real_before=$(real_files)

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
# The build prints no warning: each one the compiler or the linker gives (ccache gives a cached object's
# again) fails the run, named in the summary. The fuzz targets' build below is read the same way.
build_warnings() {
  local found
  found=$(grep -E '(^|: )warning: ' "$1" | sort -u || true)
  [ -n "$found" ] || return 0
  failed+=("build warnings")
  { echo "warnings of the build ($(echo "$found" | wc -l)):"; echo "$found" | sed 's/^/  /'; } >> "$summary"
}
# Two compiles more than cores, as ninja itself would: a core is never idle while a compile waits on
# the disk or a link, and on cores that another job shares the build keeps its part of them.
build_jobs=$((jobs + 2))
# What failed in a build, with its errors: a source that does not compile alone as the release compiles it
# (the check of each source alone, tarvic_check_sources_alone) is named by its file.
build_failures() {
  awk '/^FAILED: / {
         out = $2; step = 1
         if (out ~ /^alone\//) {
           sub(/^alone\//, "", out); sub(/(\.[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])?\.checked$/, "", out)
           print "does not compile alone as the release compiles it: " out
         } else {
           print "failed: " out
         }
         next
       }
       /^\[[0-9]+\/[0-9]+\] / || /^ninja: / { step = 0 }
       step && / error: / { print "  " $0 }' "$1"
}
set +e
cmake --build "$build" -j "$build_jobs" 2>&1 | tee "$build/build.log"
rc=${PIPESTATUS[0]}
set -e
if [ $rc -ne 0 ]; then
  # A build that fails stops the run; what failed comes last.
  echo
  echo "== the build failed"
  build_failures "$build/build.log"
  echo "FAILED: build"
  exit 1
fi
step_done build

# Each source the release compiles, compiled alone as the release does (syntax only): beside the tests, whose
# programs often wait for replies, rather than in the build, which keeps every core busy. Its own ninja runs
# in this tree until the fuzz targets' build below.
cmake --build "$build" -j "$jobs" --target tarvic_sources_alone > "$build/alone.log" 2>&1 &
alone_pid=$!
alone_t0=$SECONDS

export QT_QPA_PLATFORM=offscreen
# Use-after-return checks catch a local whose address outlives its function (an optimised build
# reuses that stack at once). No tracking of thread-local blocks of libraries loaded later: for such a block
# the C library took from the heap (GnuTLS's, loaded with the FTP library by the plug-in) at an address
# ending in 0x010, the sanitizer guesses a wrong range and the leak check's tracer crashes at the program's
# exit. Without that tracking the check still finds those blocks reachable: the C library keeps them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$root/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
summary="$build/failures.txt"
: > "$summary"
build_warnings "$build/build.log"

# The home the tests run under: the build installed and registered elsewhere than this tree, its
# configuration, window layout and library. The builds keep the real home (the compiler cache).
standin="$build/standin"
rm -f "$standin.changes" "$standin.journal" "$standin.steps"
if ! bash "$root/scripts/standin-home.sh" "$build" "$standin" > "$build/standin.log" 2>&1; then
  tail -n 20 "$build/standin.log"
  failed+=("home of the tests (not made)")
  echo "the home the tests run under was not made whole: see $build/standin.log" >> "$summary"
fi
as_user=(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME -u TARVIC_REGISTRY
         HOME="$standin/home" XDG_RUNTIME_DIR="$standin/run" TARVIC_STANDIN_HOME="$standin")
standin_before=$(bash "$root/scripts/home-snapshot.sh" "$standin")
standin_was=$standin_before
step_done "home"

# The end-to-end run, in the background from here; its output goes to its log.
e2e_t0=$SECONDS
"${as_user[@]}" bash "$root/scripts/run-e2e.sh" "$build" > "$build/e2e.log" 2>&1 &
e2e_pid=$!
trap 'kill "$e2e_pid" "$alone_pid" 2> /dev/null || true' EXIT

set +e
# Twice as many programs as cores: the network tests spend most of their time waiting for replies.
"${as_user[@]}" bash "$root/scripts/run-test-programs.sh" "$build" $((jobs * 2))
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
(cd "$build" && "${as_user[@]}" ctest --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2 \
  -L 'own-process|timing') 2>&1 | tee "$build/ctest.log"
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
wait $alone_pid
rc=$?
set -e
alone_seconds=$((SECONDS - alone_t0))
build_warnings "$build/alone.log"
if [ $rc -ne 0 ]; then
  failed+=("sources alone")
  { echo "sources that do not compile alone as the release compiles them:"; build_failures "$build/alone.log" |
    sed 's/^/  /'; } >> "$summary"
fi
step_done "alone (wait)"

cmake --build "$build" -j "$build_jobs" --target tarvic_fuzzers 2>&1 | tee "$build/fuzz-build.log"
build_warnings "$build/fuzz-build.log"
step_done "fuzz build"
set +e
"${as_user[@]}" bash "$root/scripts/run-fuzz.sh" "$build" "${TARVIC_FUZZ_SECONDS:-10}" "$jobs" 2>&1 |
  tee "$build/fuzz.log"
rc=${PIPESTATUS[0]}
set -e
if [ $rc -ne 0 ]; then
  failed+=("fuzzing")
  { echo "fuzz targets that failed:"; grep -E '^FAILED ' "$build/fuzz.log" | sed 's/^FAILED /  /'; } >> "$summary"
fi
step_done fuzzing

set +e
wait $e2e_pid
rc=$?
set -e
cat "$build/e2e.log"
if [ $rc -ne 0 ]; then
  failed+=("end-to-end")
  { echo "end-to-end phases that failed:"; grep -E '^== end-to-end: .* FAILED' "$build/e2e.log" | sed 's/^== end-to-end: /  /'; } >> "$summary"
fi
# The wait for its end after the steps above; its own length is printed beside.
step_done "end-to-end"
e2e_seconds=$((SECONDS - e2e_t0))

# Nothing of the home the tests ran under was touched, nor the real user's files of the program.
changes=$(bash "$root/scripts/home-snapshot.sh" --compare <(printf '%s\n' "$standin_before") \
  <(bash "$root/scripts/home-snapshot.sh" "$standin"))
if [ -n "$changes" ]; then
  failed+=("home of the tests")
  {
    echo "the home the tests ran under ($standin) was changed:"
    echo "$changes" | sed 's/^/  /'
    if [ -s "$standin.changes" ]; then
      echo "  by the test programs (or one running beside them):"
      sed 's/^/    /' "$standin.changes"
    fi
    [ ! -s "$standin.steps" ] || { echo "  in these steps:"; sed 's/^/    /' "$standin.steps"; }
  } >> "$summary"
fi
if [ "$(real_files)" != "$real_before" ]; then
  failed+=("real home")
  echo "the program's files in the real home ($HOME) were changed by the test command" >> "$summary"
fi

echo
echo "== steps (wall time, $jobs cores)"
printf '  %s\n' "${steps[@]}"
printf '  %-12s %6d s (beside whole runs, tests and fuzzing; its wait above)\n' "(end-to-end)" "$e2e_seconds"
printf '  %-12s %6d s (beside whole runs and tests; its wait above)\n' "(alone)" "$alone_seconds"
printf '  %-12s %6d s\n' total $((SECONDS - t_start))
if [ ${#failed[@]} -gt 0 ]; then
  # The end of the log is what is seen first: what failed, by name, comes last.
  cat "$summary"
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all steps passed"
