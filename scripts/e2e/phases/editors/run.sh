# The parameter editors and the sheets' navigation on the saved E2E configuration, in two starts:
# editors.e2e uses the plain adapter's sheets (Help, Next and Previous, the splitter, the parameter lists'
# keys, wheel, options menu and in-place editors, the numeric parameter editor) and saves an RPI and an
# EDS parameter; editors-back.e2e finds that parameter again after the reload, puts both back, defines
# and deletes items from the items list's mouse keys and sorts the item list. check_editors.py reads the
# saved block files, listings and item files after each start. The plain adapter keeps its RPI and
# parameter as they were; its numeric input byte 1 keeps the item "Gauge".
# needs: edit
failed=0
saved=$(e2e_saved_folder) || exit 1
check="$E2E_ROOT/scripts/e2e/phases/editors/check_editors.py"
e2e_play editors "$E2E_ROOT/scripts/e2e/phases/editors/editors.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/editors/steps.log" || { echo "editors: the script did not pass"; failed=1; }
PYTHONDONTWRITEBYTECODE=1 python3 "$check" changed "$saved" || failed=1
e2e_play editors-back "$E2E_ROOT/scripts/e2e/phases/editors/editors-back.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/editors-back/steps.log" || { echo "editors: the second script did not pass"; failed=1; }
PYTHONDONTWRITEBYTECODE=1 python3 "$check" back "$saved" || failed=1
exit "$failed"
