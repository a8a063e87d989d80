# The debug mark: started with Left Ctrl held, the program loads its descriptions marked for debugging,
# and Left Shift with a device's Properties opens the device's read-only debug sheet (debug-sheet.e2e);
# started as usual, Left Shift opens the device's own sheet (debug-sheet-plain.e2e). Nothing of the saved
# E2E configuration changes. check_debug_sheet.py reads the step logs.
# splash: shown
# needs:
failed=0
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
saved=$(e2e_saved_folder) || exit 1
if ! compgen -G "$saved/EDS/*.[eE][dD][sS]" > /dev/null; then
  echo "run-e2e: debug-sheet: the saved configuration holds no devices" >&2
  exit 1
fi
out="$E2E_ARTIFACTS/debug-sheet"
mkdir -p "$out"
# Every saved file of the configuration; the two message logs grow at every start.
hashes() { (cd "$configuration" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
hashes > "$out/hashes-before.txt"
e2e_play debug-sheet "$E2E_ROOT/scripts/e2e/phases/debug-sheet/debug-sheet.e2e" /STEP_DEV || failed=1
e2e_play debug-sheet-plain "$E2E_ROOT/scripts/e2e/phases/debug-sheet/debug-sheet-plain.e2e" /STEP_DEV || failed=1
hashes > "$out/hashes-after.txt"
python3 "$E2E_ROOT/scripts/e2e/phases/debug-sheet/check_debug_sheet.py" "$E2E_ROOT/scripts/e2e/phases/debug-sheet" "$E2E_ARTIFACTS" || failed=1
exit "$failed"
