# Step 8: the saved channel in diagnostic mode against the scanner responder of the end-to-end network,
# whose module information carries the CRC and version of the saved "Dravo.BIN" (read by diagnostic.py)
# and every connection running, with diagnostic records of connections exchanging their data. The lines of
# diagnostic.e2e marked "#devices " and "#icons " are played when the saved channel holds the run's two
# adapters.
# needs:
tool="$E2E_ROOT/scripts/e2e/shared/diagnostic.py"
out="$E2E_ARTIFACTS/diagnostic"
mkdir -p "$out"
# The Diagnostic command is on the channel's "Devices" menu of the plug-in; without it there is nothing to play.
if ! grep -rqa "Diag&nostic" "$E2E_WORK/prefix"; then
  echo "run-e2e: diagnostic: the installed plug-in has no Diagnostic command in its Devices menu: skipped"
  exit 0
fi
folder=$(e2e_saved_folder) || exit 1
image="$folder/Dravo.BIN"
info="$E2E_WORK/diagnostic-module-info"
python3 "$tool" module-info "$image" "$info" || exit 1
echo "  module information: $(cat "$info")"
script="$out/diagnostic.e2e"
cp "$E2E_ROOT/scripts/e2e/phases/diagnostic/diagnostic.e2e" "$script"
writer=""
# With the two adapters saved, each one's Diagnostic page is read and, once both nodes were seen OK, a
# background writer clears the plain adapter's running bit (its number: the saved listing's) and the
# script waits for that node's failing icon while the modular adapter's stays OK.
if python3 "$tool" devices "$folder"; then
  echo "  the saved channel holds the two adapters: their Diagnostic pages and icons are played"
  sed -i 's/^#devices //; s/^#icons //' "$script"
  running=$(python3 "$tool" running-without-plain "$folder") || status=1
  python3 "$tool" after-step "$out/steps.log" "07-devices-ok.png" "$image" "$info" \
    --running "${running:-ffffffffffffffffffffffffffffffff}" > "$out/writer.log" 2>&1 &
  writer=$!
else
  echo "  the saved channel holds no devices: the channel-level lines only"
fi
# Every connection's diagnostic record reads as exchanging its data (all status words 0).
records="$E2E_WORK/diagnostic-records"
mkdir -p "$records"
zeros=$(printf '00%.0s' $(seq 150))
for n in $(seq 0 128); do
  printf '%s\n' "$zeros" > "$records/cnx-$n"
done
E2E_NET=1
E2E_NET_OPTIONS=(--module-info "$info" --diag-dir "$records")
E2E_MESSAGES=('Information: ^Configuration online\.$')
e2e_play diagnostic "$script" /STEP_DEV || status=1
if [ -n "$writer" ]; then
  wait "$writer" || { echo "run-e2e: diagnostic: the module information was not rewritten" >&2; status=1; }
  cat "$out/writer.log"
fi
python3 "$tool" steps "$out/steps.log" 01-channel 02-online 03-diagnostic 04-offline || status=1
exit "${status:-0}"
