#!/bin/bash
# eds-tool's catalogue keeps what it writes readable, and one that cannot be read
# is made again from the library's EDS files: an EDS with a product name of
# 40,000 characters is imported beside an ordinary one, then the catalogue is
# damaged; each listing shows both entries.
# usage: eds_tool_catalogue.sh EDS_TOOL LIB_TCP_XML MODEL_EDS
set -eu
tool=$1 lib=$2 model=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
long=$(head -c 40000 /dev/zero | tr '\0' 'L')
sed -e "s/ProdCode = 9;/ProdCode = 10;/" -e "s/ProdName = \"Model\";/ProdName = \"$long\";/" "$model" >"$work/long.eds"

"$tool" --lib "$lib" --import "$work/library" "$model" "$work/long.eds" >"$work/import.out"
grep -q "cut\|keeps the first 255" "$work/import.out" || { echo "no message for the cut name"; cat "$work/import.out"; exit 1; }
expect_both() {
    "$tool" --lib "$lib" --list "$work/library" >"$work/list.out" 2>"$work/list.err"
    grep -q "^Module	00F3000C00090102.eds	2	Model$" "$work/list.out" || { echo "$1: ordinary entry lost"; cat "$work/list.out"; exit 1; }
    grep -q "^Module	00F3000C000A0102.eds	2	L\{255\}$" "$work/list.out" || { echo "$1: long entry lost"; cat "$work/list.out"; exit 1; }
}
expect_both "after the import"
[ ! -e "$work/library/edslist.xml.bad" ] || { echo "the written catalogue was not readable"; exit 1; }
printf '<List_EDS><Module><File FileName="x' >"$work/library/edslist.xml"
expect_both "after the damage"
[ -e "$work/library/edslist.xml.bad" ] || { echo "the damaged catalogue was not set aside"; exit 1; }
expect_both "at the next listing"
echo "1 passed, 0 failed"
