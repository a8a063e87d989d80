# Step 6: the program started again over what configure saved. The channel opens with what was saved;
# a value changed and changed back, Ctrl+S, gives the same block files and image byte for byte; Exit
# then asks nothing. In a second start (reopen-switch.e2e), two switches of configuration (to config01
# and back) open the channel again without a FATAL line and save the same files once more: two loads
# and saves in one start would hide a load that reorders what the next load orders back. check_reopen.py compares every file of the
# configuration's folder with what configure left (byte for byte but the fields shared/savedfolder.py
# names, each with its reason) and reads the step log.
# needs:
failed=0
saved=$(e2e_saved_folder)
out="$E2E_ARTIFACTS/reopen"
before="$E2E_WORK/reopen-before"
rm -rf "$before"
mkdir -p "$out" "$before"
# A channel with items of one type in a block first, when configure's has none: a start defines four
# (shared/same-type-items.e2e) and saves them as the item list's rule orders them; the loads of the
# starts below must keep that order. What configure left is put back at the end.
e2e_keep reopen || failed=1
if compgen -G "$saved/EDS/*.[eE][dD][sS]" > /dev/null &&
   ! python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" same-type-items "$saved"; then
  # That start is the first load and save of configure's own save: every file but those the items are
  # written in (the channel's tree among them) must come out as configure saved it.
  configured="$E2E_WORK/reopen-configured"
  python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" keep "$saved" "$configured" || failed=1
  E2E_MESSAGES=('Information: ^Configuration saved\.$')
  e2e_play reopen-items "$E2E_ROOT/scripts/e2e/shared/same-type-items.e2e" /STEP_DEV || failed=1
  python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" same-type-items "$saved" ||
    { echo "run-e2e: reopen: the saved item files hold no three items of one type" >&2; failed=1; }
  echo "  configure's save against the save of the start that added items:"
  python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" compare "$configured" "$saved" --items || failed=1
  rm -rf "$configured"
fi
# The whole folder is kept: every file the saves write is compared (shared/savedfolder.py).
python3 "$E2E_ROOT/scripts/e2e/shared/savedfolder.py" keep "$saved" "$before" || failed=1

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
# The switches of configuration in a start of their own, each start's save compared on its own.
E2E_MESSAGES=('Information: ^Configuration saved\.$')
e2e_play reopen-switch "$E2E_ROOT/scripts/e2e/phases/reopen/reopen-switch.e2e" /STEP_DEV || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/reopen/check_reopen.py" "$E2E_ROOT/scripts/e2e/phases/reopen/reopen-switch.e2e" \
  "$E2E_ARTIFACTS/reopen-switch" "$before" "$saved" || failed=1
e2e_put_back reopen || failed=1
exit "$failed"
