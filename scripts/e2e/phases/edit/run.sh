# Editing in the lists of the sheets and a device's connection removed and added again, on the saved
# E2E configuration: edit.e2e types the plain adapter's host name in place and removes its connection,
# edit-add.e2e adds the connection back and chooses its input mode in place. check_edit.py reads the
# saved block files and listing after each start. The adapter keeps a connection at the end, as the
# phases before left it (with its settings back at their defaults and the input mode chosen here).
# needs: connection
failed=0
saved=$(e2e_saved_folder) || exit 1
check="$E2E_ROOT/scripts/e2e/phases/edit/check_edit.py"
before=$(PYTHONDONTWRITEBYTECODE=1 python3 "$check" count "$saved") || exit 1
e2e_play edit "$E2E_ROOT/scripts/e2e/phases/edit/edit.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/edit/steps.log" || { echo "edit: the script did not pass"; failed=1; }
PYTHONDONTWRITEBYTECODE=1 python3 "$check" removed "$saved" "$before" || failed=1
e2e_play edit-add "$E2E_ROOT/scripts/e2e/phases/edit/edit-add.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/edit-add/steps.log" || { echo "edit: the adding script did not pass"; failed=1; }
PYTHONDONTWRITEBYTECODE=1 python3 "$check" added "$saved" "$before" || failed=1
exit "$failed"
