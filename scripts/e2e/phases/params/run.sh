# A device's configuration parameters as a user edits them, on the saved E2E configuration (params.e2e):
# three descriptions of our own added to the library (devices/params/); the parameter adapter's address typed
# part by part, its connection's scaled gain, station name and route edited in the Configuration Setting
# list (a gain out of range and a name too short refused with their reasons); the advanced adapter's
# input transfer format changed and a second connection added; the generic adapter's own instance typed
# on its connection's General page; the save. check_params.py reads the saved block file, image, listing
# and tree file; the advanced adapter's sheet, opened after the address's value window was cancelled, shows
# its fourth tab "EDS File" with its button (read from the dump); a second start (params-reopen.e2e) shows
# the saved values again. The devices stay (named Valves, Adv and Gpar).
# needs:
failed=0
e2e_play params "$E2E_ROOT/scripts/e2e/phases/params/params.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/params/steps.log" || { echo "params: the script did not pass"; failed=1; }
# The device sheet opened after the value window: its fourth tab titled "EDS File", its page's button shown.
grep -qE '^ *[0-9.]+ +dump +QTabBar[^"]* in "[^"]*"  "[^"]*" "[^"]*" "[^"]*" "EDS File"' "$E2E_ARTIFACTS/params/steps.log" ||
  { echo "params: the device sheet's fourth tab after a value window is not \"EDS File\""; failed=1; }
grep -qE '^ *[0-9.]+ +dump +QPushButton #11113 in "[^"]*"  "View or Print EDS File \.\.\."' "$E2E_ARTIFACTS/params/steps.log" ||
  { echo "params: the EDS File page after a value window has no \"View or Print EDS File ...\" button"; failed=1; }
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/params/check_params.py" "$saved" || failed=1
e2e_play params-reopen "$E2E_ROOT/scripts/e2e/phases/params/params-reopen.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/params-reopen/steps.log" || { echo "params: the reopened configuration did not pass"; failed=1; }
exit "$failed"
