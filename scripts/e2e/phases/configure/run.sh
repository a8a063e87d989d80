# Steps 1 to 5 of a user's first session: start, a new configuration, a module with its channel,
# the device library, devices in the channel, and the save. check_configure.py reads what it left.
# splash: shown
E2E_MESSAGES=('Information: ^Module added$'
  'Information: ^Adding file\(s\) complete$'
  'Information: ^Configuration saved\.$')
e2e_play configure "$E2E_ROOT/scripts/e2e/phases/configure/steps.e2e" /STEP_DEV || status=1
# The run's device descriptions import into a library of their own (the wizard's run used them).
"$E2E_WORK/prefix/bin/eds-tool" --import "$E2E_WORK/eds-library" "$E2E_ROOT"/scripts/e2e/devices/base/*.eds \
  > "$E2E_ARTIFACTS/configure/eds-import.log" 2>&1 || { echo "run-e2e: eds-tool --import failed" >&2; status=1; }
python3 "$E2E_ROOT/scripts/e2e/phases/configure/check_configure.py" "$E2E_WORK" "$E2E_ARTIFACTS/configure" || status=1
exit "${status:-0}"
