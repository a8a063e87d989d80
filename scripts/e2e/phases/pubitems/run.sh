# The items the plug-in publishes, on the saved E2E configuration (pubitems.e2e): an adapter whose
# connection lays its data out by parameters (scripts/e2e/devices/items) added to the library and to the channel
# generates its items (one refused for its name, with the reason), and its input block made smaller drops
# the items beyond it; a second rack-optimised adapter gets items on its rack's block, a module removed
# takes its items along and a module moved to another slot moves and renames them. check_pubitems.py reads
# the item files, the item listing and the variables exchange file. The two devices (Gen and Rio) stay.
# The rack-optimised adapter and its modules are in the library since the chassis phase.
# needs: chassis
failed=0
out="$E2E_ARTIFACTS/pubitems"
# The items the phase makes impossible: a name refused, items beyond the smaller block or of the module
# that went.
E2E_MESSAGES=('Warning: ^The item Spare Padding has an invalid name' 'Warning: ^The item Spare Padding cannot be inserted'
  'Warning: ^The item (Temperature|Level_BIT_[0-3]) is deleted because it was out of memory mapping of the device'
  'Warning: ^The item Slot01_Level is deleted because it was linked to a deleted Rack Optimization connection'
  'Information: ^Configuration saved\.$')
e2e_play pubitems "$E2E_ROOT/scripts/e2e/phases/pubitems/pubitems.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$out/steps.log" || { echo "pubitems: the script did not pass"; failed=1; }
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/pubitems/check_pubitems.py" "$saved" \
  || failed=1
exit "$failed"
