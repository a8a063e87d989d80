# Step 6: the program started again over what configure saved. The channel opens with what was saved;
# a value changed and changed back, Ctrl+S, gives the same block files and image byte for byte; Exit
# then asks nothing. Two switches of configuration (to config01 and back) then open the channel again
# without a FATAL line and save the same files once more. check_reopen.py compares the files and reads
# the step log.
# needs:
failed=0
saved=$(e2e_saved_folder)
out="$E2E_ARTIFACTS/reopen"
before="$E2E_WORK/reopen-before"
rm -rf "$before"
mkdir -p "$out" "$before"
cp -p "$saved"/CNF* "$saved/Dravo.BIN" "$before/"

# The device lines of reopen.e2e (between "# devices:" and "# end of devices") are played only when
# configure saved devices: the save keeps the EDS file of each device in the configuration's "EDS".
script="$out/reopen.e2e"
if compgen -G "$saved/EDS/*.[eE][dD][sS]" > /dev/null; then
  cp "$E2E_ROOT/scripts/e2e/phases/reopen/reopen.e2e" "$script"
else
  echo "  (configure saved no devices: the device lines of reopen.e2e are left out)"
  # Blank lines keep the line numbers of the other steps.
  sed '/^# devices:/,/^# end of devices/s/.*//' "$E2E_ROOT/scripts/e2e/phases/reopen/reopen.e2e" > "$script"
fi
E2E_MESSAGES=('Information: ^Configuration saved\.$')
e2e_play reopen "$script" /STEP_DEV || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/reopen/check_reopen.py" "$script" "$out" "$before" "$saved" || failed=1
exit "$failed"
