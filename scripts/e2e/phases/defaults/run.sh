# Every device description of the run (scripts/e2e/devices, walked by defaults.py) inserted with its
# defaults into the E2E channel, last of all the phases (defaults.e2e): the descriptions the library does
# not hold yet are gathered in one folder for the Add wizard; each adapter gets only an address, the
# modular ones the chassis and the modules of their folder. defaults.py reads the saved block files and
# image: every adapter has its connection records. The save, with every device the phases before left in
# the channel too, must show no Error line in the message view, and no Warning but the two of the item
# adapter's description, whose item "Spare Padding" has a name no item may take. The configuration and
# the library are put back afterwards.
# needs:
failed=0
out="$E2E_ARTIFACTS/defaults"
mkdir -p "$out"
e2e_keep defaults || exit 1
eds="$E2E_WORK/defaults-eds"
e2e_fresh_folder "$eds"
for file in "$E2E_ROOT"/scripts/e2e/devices/*/*.eds; do
  name=$(sed -n 's/^\s*ProdName\s*=\s*"\(.*\)";.*/\1/p' "$file")
  grep -qF "ProdName=\"$name\"" "$library/edslist.xml" || cp "$file" "$eds/"
done
ls "$eds" > "$out/added.txt"
script="$out/defaults.e2e"
python3 "$E2E_ROOT/scripts/e2e/phases/defaults/defaults.py" script "$E2E_ROOT/scripts/e2e/phases/defaults/defaults.e2e" \
  "$out/template.e2e" || failed=1
if [ -s "$out/added.txt" ]; then
  sed "s|@EDS@|$eds|g" "$out/template.e2e" > "$script"
else
  sed '/^# wizard$/,/^# wizard end$/d' "$out/template.e2e" > "$script"
fi
E2E_MESSAGES=('Warning: ^The item Spare Padding has an invalid name'
  'Warning: ^The item Spare Padding cannot be inserted'
  'Information: ^Configuration saved\.$')
e2e_play defaults "$script" /STEP_DEV || failed=1
grep -q "PASSED script done" "$out/steps.log" || { echo "defaults: the script did not pass"; failed=1; }
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || python3 "$E2E_ROOT/scripts/e2e/phases/defaults/defaults.py" check "$saved" || failed=1
e2e_put_back defaults
exit "$failed"
