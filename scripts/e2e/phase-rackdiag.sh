# The Diagnostic page of the rack-optimised adapter that the chassis phase left in the saved E2E
# configuration (rackdiag.e2e), in diagnostic mode in the end-to-end network: the scanner runs the saved
# image; the page reads its module's rack-optimised entry and shows the entry's connection values as
# not read, with the reason. check_rackdiag.py reads what the scanner received (--record); no saved
# file changes.
out="$E2E_ARTIFACTS/rackdiag"
mkdir -p "$out"
folder=$(e2e_saved_folder) || exit 1
if ! grep -qa "E2E Opt Adapter" "$folder/EipIOBin.10"; then
  echo "run-e2e: rackdiag: the saved channel holds no rack-optimised adapter (the chassis phase's): skipped"
  exit 0
fi
status=0
work="$E2E_WORK/rackdiag"
rm -rf "$work"
mkdir -p "$work/received"
python3 "$E2E_ROOT/scripts/e2e/diagnostic.py" module-info "$folder/Dravo.BIN" "$work/module-info" || exit 1
files() { (cd "$folder" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
files > "$out/files-before.txt"
E2E_NET=1
E2E_NET_OPTIONS=(--module-info "$work/module-info" --record "$work/received")
e2e_play rackdiag "$E2E_ROOT/scripts/e2e/rackdiag.e2e" /STEP_DEV || status=1
E2E_NET=0
cp "$work/received"/*.txt "$out/" 2>/dev/null || true
files > "$out/files-after.txt"
diff "$out/files-before.txt" "$out/files-after.txt" > "$out/files.diff" ||
  { echo "run-e2e: rackdiag: a saved file changed (files.diff)" >&2; status=1; }
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/check_rackdiag.py" "$out" "$folder" || status=1
exit "$status"
