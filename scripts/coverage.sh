#!/usr/bin/env bash
# coverage.sh [BUILD_FOLDER]   (default build-coverage; not part of the test command)
#
# What the end-to-end run reaches: builds the program, its libraries, the plug-in and the tools with
# clang's source-based coverage (no sanitizers; the test build's hooks that the run uses: the lookup log,
# the script player, the crash phase's kill points) in BUILD_FOLDER, plays every end-to-end phase on that
# build (TARVIC_E2E_PHASES picks some, as for run-e2e.sh), each process and each shared object writing its
# own profile, merges the profiles and prints per top folder the functions executed / total. In
# BUILD_FOLDER/coverage it leaves e2e.log (the run's output), never-executed.txt (every function never
# executed: folder, file:line, name) and unexplained.txt. The functions of app/ and plugin/ never executed
# whose reason scripts/coverage-reasons.txt does not give are printed, and the exit status is then 1.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-coverage}
mkdir -p "$build"
build=$(cd "$build" && pwd)

# The profile tools must read what this clang writes: its own version's, else the plain names
# when they are that version.
clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
[ -n "$clang_major" ] || { echo "coverage.sh: clang not found" >&2; exit 2; }
tool() {
  local name=$1
  if command -v "$name-$clang_major" > /dev/null; then
    echo "$name-$clang_major"
  elif command -v "$name" > /dev/null && "$name" --version 2>/dev/null | grep -q "LLVM version $clang_major\."; then
    echo "$name"
  else
    echo "coverage.sh: $name for clang $clang_major is missing (Debian package llvm, scripts/packages.txt)" >&2
    return 1
  fi
}
profdata=$(tool llvm-profdata)
llvmcov=$(tool llvm-cov)
cxxfilt=$(tool llvm-cxxfilt)

# A test build (BUILD_TESTING: the lookup log the run checks) without sanitizers; the file layer's
# crash hooks, which the sanitizer build turns on, by hand, and eds-tool writing its counters before
# the quick exit of an optimised build. Only the installed targets are built.
flags="-fprofile-instr-generate -fcoverage-mapping -DTARVIC_TEST_HOOKS -DEDS_TOOL_WRITE_PROFILE"
link=(-DCMAKE_EXE_LINKER_FLAGS="-fuse-ld=lld -fprofile-instr-generate"
  -DCMAKE_SHARED_LINKER_FLAGS="-fuse-ld=lld -fprofile-instr-generate"
  -DCMAKE_MODULE_LINKER_FLAGS="-fuse-ld=lld -fprofile-instr-generate")
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" \
  "${link[@]}" -DTARVIC_SANITIZE=OFF -DTARVIC_FUZZ=OFF -DTARVIC_PCH=ON -DTARVIC_BENCHMARKS=OFF > /dev/null
programs=(tarvic eds-tool selvanectl nethra-cli)
libraries=(tarvicplatform tarvicplatformui Vantor VantorFR Selvane Dravo Nethra Tarvic_VidaziduVAdu)
# The installed data made at build time (the French edition of the descriptions).
data=(tarvic_french_xml)
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${programs[@]}" "${libraries[@]}" "${data[@]}"

out="$build/coverage"
rm -rf "$out"
mkdir -p "$out/profiles"
# %p: one file per process; %m: one per binary in it (each shared object keeps its own counters).
export LLVM_PROFILE_FILE="$out/profiles/%p-%m.profraw"
e2e_status=0
bash "$root/scripts/run-e2e.sh" "$build" > "$out/e2e.log" 2>&1 || e2e_status=$?
grep '^== end-to-end' "$out/e2e.log" | grep -v 'playing' || true
unset LLVM_PROFILE_FILE
shopt -s nullglob
raws=("$out"/profiles/*.profraw)
[ ${#raws[@]} -gt 0 ] || { echo "coverage.sh: no profile was written (see $out/e2e.log)" >&2; exit 2; }
"$profdata" merge --sparse -o "$out/e2e.profdata" "${raws[@]}"
rm -rf "$out/profiles"

objects=()
for p in "${programs[@]}"; do objects+=(-object "$build/bin/$p"); done
for so in "$build"/lib/*.so; do objects+=(-object "$so"); done
"$llvmcov" export -format=lcov -instr-profile="$out/e2e.profdata" "${objects[@]:1}" > "$out/e2e.lcov"

status=0
python3 "$root/scripts/coverage-report.py" --root "$root" --lcov "$out/e2e.lcov" --demangler "$cxxfilt" \
  --reasons "$root/scripts/coverage-reasons.txt" --never "$out/never-executed.txt" \
  --unexplained "$out/unexplained.txt" || status=$?
echo "coverage.sh: never-executed functions in $out/never-executed.txt"
if [ "$e2e_status" -ne 0 ]; then
  echo "coverage.sh: the end-to-end run failed (see $out/e2e.log); its figures cover what ran" >&2
  status=1
fi
exit $status
