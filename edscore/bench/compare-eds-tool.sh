#!/usr/bin/env bash
# compare-eds-tool.sh BEFORE_EDS_TOOL AFTER_EDS_TOOL [LIB_TCP_XML]
#
# Runs two builds of eds-tool, full and --fast, over every EDS file of the
# repository (one call per file, then all of them in one call) and over the
# synthetic files of about 1 MB and 10 MB and of 13,000 parameters, and fails
# when their standard output, standard error or exit status differ anywhere.
# A speed-up of the analyser must leave every statement, message and result as
# it was.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
before="${1:?usage: compare-eds-tool.sh BEFORE AFTER [LIB_TCP_XML]}"
after="${2:?usage: compare-eds-tool.sh BEFORE AFTER [LIB_TCP_XML]}"
lib="${3:-$root/data/xml/lib_tcp.xml}"
before="$(realpath "$before")"
after="$(realpath "$after")"
lib="$(realpath "$lib")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

files=()
while IFS= read -r -d '' f; do
    files+=("$f")
done < <(find "$root/data" "$root/edscore/tests" "$root/plugin" "$root/scripts" -type f \
    \( -iname '*.eds' -o -name '*.qn' -o -path '*/fuzz_corpus/*' \) -print0 | sort -z)
python3 "$here/make-synthetic-eds.py" "$work/synthetic-1mb.eds" --bytes 1000000
python3 "$here/make-synthetic-eds.py" "$work/synthetic-10mb.eds" --bytes 10000000
python3 "$here/make-synthetic-eds.py" "$work/synthetic-13000.eds" --params 13000
files+=("$work/synthetic-1mb.eds" "$work/synthetic-10mb.eds" "$work/synthetic-13000.eds")

cases=0
differ=0
run_case() { # NAME ARGS...
    local name="$1"
    shift
    local which
    for which in before after; do
        local tool="$before"
        [ "$which" = after ] && tool="$after"
        (cd "$work" && "$tool" --lib "$lib" "$@" >"$work/$which.out" 2>"$work/$which.err"
         echo "exit $?" >>"$work/$which.err")
    done
    cases=$((cases + 1))
    if ! cmp -s "$work/before.out" "$work/after.out" || ! cmp -s "$work/before.err" "$work/after.err"; then
        differ=$((differ + 1))
        echo "DIFFERS: $name"
        diff "$work/before.out" "$work/after.out" | head -n 10
        diff "$work/before.err" "$work/after.err" | head -n 10
    fi
}

for f in "${files[@]}"; do
    run_case "full ${f#"$root"/}" "$f"
    run_case "fast ${f#"$root"/}" --fast "$f"
done
run_case "full, every file in one call" "${files[@]}"
run_case "fast, every file in one call" --fast "${files[@]}"

echo "compared: $cases calls over ${#files[@]} files, $differ differ"
[ "$differ" -eq 0 ]
