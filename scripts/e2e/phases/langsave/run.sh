# A save in French writes what a save in English wrote: the configuration configure saved in English is
# opened with the language set to French and saved again (Ctrl+S); its block files and image must come
# back byte for byte, the connection record still naming the plain adapter's connection "Exclusive
# Owner" as its EDS file does (a text the descriptions also give a connection type, "Propriétaire
# exclusif" in French). Every other file of the configuration's folder comes back byte for byte too,
# but the fields shared/savedfolder.py names, each with its reason (a date a save stamps, a text in
# the user's language). The language is put back to English whatever happened.
# The channel's tree is read node by node: only its parameters' descriptions (members Name, Help, Unit
# and Comment) and a connection's listing text of its configuration settings (the value of LST_PARAM,
# written at each save in the user's language, as the listing that shows it) may be in the other
# language; the channel holds such a connection (the parameter adapter added when it has none).
# splash: shown
# needs:
failed=0
saved=$(e2e_saved_folder)
before="$E2E_WORK/langsave-before"
rm -rf "$before"
mkdir -p "$before" "$E2E_ARTIFACTS/langsave"
# Items of one type in a block first, when the saved channel has none (configure's has none; the items
# phase leaves some): a start in English defines four (shared/same-type-items.e2e, after the splash)
# and saves them as the item list's rule orders them; the start in French must load them in that order.
# What was there is put back at the end.
e2e_keep langsave || failed=1
if ! python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" same-type-items "$saved"; then
  sed 's/^timeout 20$/timeout 20\nwait @StartWindow\ngone @StartWindow/' \
    "$E2E_ROOT/scripts/e2e/shared/same-type-items.e2e" > "$E2E_ARTIFACTS/langsave/same-type-items.e2e"
  E2E_MESSAGES=('Information: ^Configuration saved\.$')
  e2e_play langsave-items "$E2E_ARTIFACTS/langsave/same-type-items.e2e" /STEP_DEV || failed=1
  python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" same-type-items "$saved" ||
    { echo "run-e2e: langsave: the saved item files hold no three items of one type" >&2; failed=1; }
fi
# A connection whose configuration settings lie outside the EDS's parameter groups, when the saved
# channel has none (configure's has none; the params phase leaves some): a start in English adds the
# parameter adapter (param-device.e2e). Its listing text of those settings, made again at each save in the
# user's language, is a text of the language the compare names (shared/savedfolder.py); it must be there.
if ! python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" language-values "$saved"; then
  E2E_MESSAGES=('Information: ^Configuration saved\.$')
  e2e_play langsave-device "$E2E_ROOT/scripts/e2e/phases/langsave/param-device.e2e" /STEP_DEV || failed=1
  python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" language-values "$saved" ||
    { echo "run-e2e: langsave: the saved channel holds no connection's listing text of its settings" >&2; failed=1; }
fi
# The whole folder is kept: every file the save writes is compared (shared/savedfolder.py).
python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" keep "$saved" "$before" || failed=1
selvanectl=("$E2E_WORK/prefix/bin/selvanectl" register --prefix "$E2E_WORK/prefix" --language)
E2E_MESSAGES=()
"${selvanectl[@]}" FRA > "$E2E_ARTIFACTS/langsave/register.log" 2>&1 || { echo "run-e2e: langsave: the language could not be set" >&2; e2e_put_back langsave; exit 1; }
e2e_play langsave "$E2E_ROOT/scripts/e2e/phases/langsave/save.e2e" /STEP_DEV || failed=1
"${selvanectl[@]}" ENG >> "$E2E_ARTIFACTS/langsave/register.log" 2>&1 || { echo "run-e2e: langsave: the language was not put back" >&2; failed=1; }
# The channel's tree before and after, kept with the phase's logs (the compare reads it field by field).
cp "$before/EipIOBin.10" "$E2E_ARTIFACTS/langsave/EipIOBin.10.english" 2>/dev/null || true
cp "$saved/EipIOBin.10" "$E2E_ARTIFACTS/langsave/EipIOBin.10.french" 2>/dev/null || true
python3 - "$before" "$saved" <<'PY' || failed=1
import os, sys
import savedfolder
before, saved = sys.argv[1], sys.argv[2]
bad = 0
# Every file of the folder, byte for byte but the fields a save in another language may change.
failures, summary = savedfolder.compare(before, saved, language=True)
for line in failures:
    print(f"run-e2e: langsave: the save in French changed {line}", file=sys.stderr)
    bad = 1
for name in ("CNFMAST.001", "Dravo.BIN", "ConfTag1_0.Bin", "item configuration.lst"):
    if not os.path.isfile(os.path.join(before, name)):
        print(f"run-e2e: langsave: configure saved no {name} to compare with", file=sys.stderr)
        bad = 1
io = open(os.path.join(saved, "CNFEIPIO.101"), "rb").read()
for text, present in (("Exclusive Owner", True), ("Propriétaire exclusif", False)):
    if (text.encode("utf-16-le") in io) != present:
        print(f"run-e2e: langsave: CNFEIPIO.101 {'lacks' if present else 'holds'} \"{text}\"", file=sys.stderr)
        bad = 1
print(f"  langsave: {summary}; the connection named as its EDS file names it")
sys.exit(bad)
PY
e2e_put_back langsave || failed=1
exit "$failed"
