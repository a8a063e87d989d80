#!/usr/bin/env bash
# profile-eds-tool.sh BUILD_FOLDER
#
# Records a profile of eds-tool's calls for the release build to optimise by: builds
# eds-tool with clang's counters in BUILD_FOLDER, runs it over the installed EDS
# files, the end-to-end run's device descriptions, the analyser's test files and a
# synthetic file of 1 MB (full analysis, and --fast as the device library lists files),
# and merges what the runs counted. Prints the profile's path, whose name carries a
# checksum of its content: a new profile is a new compile option, so it rebuilds the
# code it guides, and the same one rebuilds nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: profile-eds-tool.sh BUILD_FOLDER}
source "$root/scripts/release-cmake-args.sh"
cmake -S "$root" -B "$build" "${release_cmake_args[@]}" -DTARVIC_EDS_TOOL_PROFILE=GENERATE >&2
cmake --build "$build" --target eds-tool -j "$(nproc)" >&2

runs="$build/eds-tool-runs"
rm -rf "$runs"
mkdir -p "$runs"
python3 "$root/edscore/bench/make-synthetic-eds.py" "$runs/synthetic-1mb.eds" --bytes 1000000
files=("$runs/synthetic-1mb.eds")
while IFS= read -r -d '' f; do
  files+=("$f")
done < <(find "$root/data/eds" "$root/scripts/e2e/devices/base" "$root/edscore/tests/fixtures" -type f -iname '*.eds' -print0 | sort -z)
tool="$build/bin/eds-tool"
lib="$root/data/xml/lib_tcp.xml"
# One call per file, as the program analyses them; a file that fails its analysis
# (exit status 1) is a path worth counting too.
for f in "${files[@]}"; do
  for mode in "" --fast; do
    status=0
    LLVM_PROFILE_FILE="$runs/%p.profraw" "$tool" $mode --lib "$lib" "$f" >/dev/null 2>&1 || status=$?
    if [ "$status" -gt 1 ]; then
      echo "profile-eds-tool.sh: eds-tool $mode $f ended with status $status" >&2
      exit 1
    fi
  done
done
llvm-profdata merge --sparse -o "$runs/eds-tool.profdata" "$runs"/*.profraw
sum=$(md5sum "$runs/eds-tool.profdata" | cut -c1-16)
profile="$build/eds-tool-$sum.profdata"
if [ ! -f "$profile" ]; then
  rm -f "$build"/eds-tool-*.profdata
  mv "$runs/eds-tool.profdata" "$profile"
fi
rm -rf "$runs"
echo "$profile"
