# Bad input: the scanner responder reports the CRC of a truncated "Dravo.BIN" (and the image's own
# version). Diagnostic stops at its first tick with "The configuration in the module is different of
# this configuration."; nothing saved changes (every file of the run's HOME hashed before and after,
# the program's own logs aside).
# needs:
tool="$E2E_ROOT/scripts/e2e/shared/diagnostic.py"
out="$E2E_ARTIFACTS/bad-diagnostic"
mkdir -p "$out"
if ! grep -rqa "Diag&nostic" "$E2E_WORK/prefix"; then
  echo "run-e2e: bad-diagnostic: the installed plug-in has no Diagnostic command in its Devices menu: skipped"
  exit 0
fi
folder=$(e2e_saved_folder) || exit 1
image="$folder/Dravo.BIN"
info="$E2E_WORK/bad-diagnostic-module-info"
python3 "$tool" module-info "$image" "$info" --cut "$(($(stat -c %s "$image") / 2))" || exit 1
echo "  module information (CRC of the image's first half): $(cat "$info")"
python3 "$tool" snapshot "$E2E_WORK/home" > "$out/before.txt"
E2E_NET=1
E2E_NET_OPTIONS=(--module-info "$info")
E2E_MESSAGES=('Error: ^The configuration in the module is different of this configuration\.$')
e2e_play bad-diagnostic "$E2E_ROOT/scripts/e2e/phases/bad-diagnostic/bad-diagnostic.e2e" /STEP_DEV || status=1
python3 "$tool" snapshot "$E2E_WORK/home" > "$out/after.txt"
# The program's logs ("Tarvic.log", the channel's "Log.txt") grow; the configuration's files may not change.
cp "$folder/Log.txt" "$out/Log.txt" 2>/dev/null || true
changed=$(diff "$out/before.txt" "$out/after.txt" | grep '^[<>]' | grep -Ev '/Tarvic\.log$|/Log\.txt$' || true)
if [ -n "$changed" ]; then
  echo "check: FAILED saved files changed during the bad diagnostic:" >&2
  printf '%s\n' "$changed" >&2
  status=1
fi
python3 "$tool" steps "$out/steps.log" 01-online 02-different 03-offline || status=1
exit "${status:-0}"
