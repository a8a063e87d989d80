# A save in French writes what a save in English wrote: the configuration configure saved in English is
# opened with the language set to French and saved again (Ctrl+S); its block files and image must come
# back byte for byte, the connection record still naming the plain adapter's connection "Exclusive
# Owner" as its EDS file does (a text the descriptions also give a connection type, "Propriétaire
# exclusif" in French). The language is put back to English whatever happened.
# splash: shown
# needs:
failed=0
saved=$(e2e_saved_folder)
before="$E2E_WORK/langsave-before"
rm -rf "$before"
mkdir -p "$before" "$E2E_ARTIFACTS/langsave"
cp -p "$saved"/CNF* "$saved/Dravo.BIN" "$before/"
selvanectl=("$E2E_WORK/prefix/bin/selvanectl" register --prefix "$E2E_WORK/prefix" --language)
"${selvanectl[@]}" FRA > "$E2E_ARTIFACTS/langsave/register.log" 2>&1 || { echo "run-e2e: langsave: the language could not be set" >&2; exit 1; }
e2e_play langsave "$E2E_ROOT/scripts/e2e/phases/langsave/save.e2e" /STEP_DEV || failed=1
"${selvanectl[@]}" ENG >> "$E2E_ARTIFACTS/langsave/register.log" 2>&1 || { echo "run-e2e: langsave: the language was not put back" >&2; failed=1; }
python3 - "$before" "$saved" <<'PY' || failed=1
import os, sys
before, saved = sys.argv[1], sys.argv[2]
bad = 0
for name in sorted(os.listdir(before)):
    old = open(os.path.join(before, name), "rb").read()
    new = open(os.path.join(saved, name), "rb").read()
    if old != new:
        print(f"run-e2e: langsave: the save in French changed {name}", file=sys.stderr)
        bad = 1
io = open(os.path.join(saved, "CNFEIPIO.101"), "rb").read()
for text, present in (("Exclusive Owner", True), ("Propriétaire exclusif", False)):
    if (text.encode("utf-16-le") in io) != present:
        print(f"run-e2e: langsave: CNFEIPIO.101 {'lacks' if present else 'holds'} \"{text}\"", file=sys.stderr)
        bad = 1
print(f"  langsave: {len(os.listdir(before))} files compared, the connection named as its EDS file names it")
sys.exit(bad)
PY
exit "$failed"
