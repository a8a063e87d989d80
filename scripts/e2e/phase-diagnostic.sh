# Step 8: the saved channel in diagnostic mode against the scanner responder of the end-to-end network,
# whose module information carries the CRC and version of the saved "Dravo.BIN" (read by diagnostic.py)
# and every connection running. The lines of diagnostic.e2e marked "#devices " and "#icons " are played
# only when the saved channel holds the run's two adapters; "#devices " also only on request
# (E2E_DIAG_DEVICES=1), "#icons " only when the installed data has the device icon rule: then a background
# writer clears the plain adapter's running bit once the script says so, and the script waits for that
# node's failing icon.
tool="$E2E_ROOT/scripts/e2e/diagnostic.py"
out="$E2E_ARTIFACTS/diagnostic"
mkdir -p "$out"
# The Diagnostic command is on the channel's "Devices" menu of the plug-in; without it there is nothing to play.
if ! grep -rqa "Dia&gnostic" "$E2E_WORK/prefix"; then
  echo "run-e2e: diagnostic: the installed plug-in has no Diagnostic command in its Devices menu: skipped"
  exit 0
fi
folder=$(e2e_saved_folder) || exit 1
image="$folder/Dravo.BIN"
info="$E2E_WORK/diagnostic-module-info"
python3 "$tool" module-info "$image" "$info" || exit 1
echo "  module information: $(cat "$info")"
script="$out/diagnostic.e2e"
cp "$E2E_ROOT/scripts/e2e/diagnostic.e2e" "$script"
writer=""
# The device lines open each adapter's sheet with Devices > Properties, which the program still greys for
# device nodes: they are played on request (E2E_DIAG_DEVICES=1) until that works. The icon lines only read
# the channel tree, so they are played whenever the saved channel holds the two adapters.
if python3 "$tool" devices "$folder"; then
  echo "  the saved channel holds the two adapters"
  if [ "${E2E_DIAG_DEVICES:-0}" = 1 ]; then
    echo "  the device lines are played"
    sed -i 's/^#devices //' "$script"
  else
    echo "  the device lines are not played (E2E_DIAG_DEVICES=1 plays them)"
  fi
  # The failing icon needs the device icon rule of the installed channel description.
  if grep -lq "Rule Equipment Icon Diag" $(find "$E2E_WORK/prefix" -name conf_tcp.xml); then
    echo "  the installed description has the device icon rule: the icon lines are played"
    sed -i 's/^#icons //' "$script"
    # The plain adapter's connection stops once both nodes were seen OK (its number: the saved listing's).
    python3 "$tool" after-step "$out/steps.log" "07-devices-ok.png" "$image" "$info" \
      --running "$(python3 "$tool" running-without-plain "$folder")" > "$out/writer.log" 2>&1 &
    writer=$!
  fi
else
  echo "  the saved channel holds no devices: the channel-level lines only"
fi
E2E_NET=1
E2E_NET_OPTIONS=(--module-info "$info")
e2e_play diagnostic "$script" /STEP_DEV || status=1
if [ -n "$writer" ]; then
  wait "$writer" || { echo "run-e2e: diagnostic: the module information was not rewritten" >&2; status=1; }
  cat "$out/writer.log"
fi
python3 "$tool" steps "$out/steps.log" 01-channel 02-online 03-diagnostic 04-offline || status=1
exit "${status:-0}"
