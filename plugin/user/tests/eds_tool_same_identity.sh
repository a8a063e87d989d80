#!/bin/bash
# Two EDS files with one identity (vendor, type, product code, revision) but different products,
# imported by eds-tool in one run and in two: the library keeps one file under that name and one
# catalogue entry, both for the second product, and the import says which product it now holds.
# usage: eds_tool_same_identity.sh EDS_TOOL LIB_TCP_XML MODEL_EDS
set -eu
tool=$1 lib=$2 model=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -e 's/ProdName = "Model";/ProdName = "Other Model";/' -e 's/Revision = 1.0;/Revision = 2.0;/' "$model" >"$work/other.eds"
told='The device library now holds Other Model for 00F3000C00090102.eds, in place of Model.'
check() { # CASE LIBRARY OUTPUT
    grep -qxF "  $told" "$3" || { echo "$1: not told which product the library holds"; cat "$3"; exit 1; }
    "$tool" --lib "$lib" --list "$2" >"$work/list.out"
    [ "$(grep -c '00F3000C00090102.eds' "$work/list.out")" = 1 ] || { echo "$1: not one entry"; cat "$work/list.out"; exit 1; }
    grep -q "^Module	00F3000C00090102.eds	2	Other Model$" "$work/list.out" || { echo "$1: wrong entry"; cat "$work/list.out"; exit 1; }
    cmp -s "$work/other.eds" "$2/00F3000C00090102.eds" || { echo "$1: the library file is not the second one"; exit 1; }
}
"$tool" --lib "$lib" --import "$work/one" "$model" "$work/other.eds" >"$work/one.out"
check "one run" "$work/one" "$work/one.out"
"$tool" --lib "$lib" --import "$work/two" "$model" >/dev/null
"$tool" --lib "$lib" --import "$work/two" "$work/other.eds" >"$work/two.out"
check "two runs" "$work/two" "$work/two.out"
echo "1 passed, 0 failed"
