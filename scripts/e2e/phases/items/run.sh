# Items on the plain adapter's I/O block of the saved E2E configuration (items.e2e): defined in the item
# sheet's four pages, renamed, shown in the item properties sheet, deleted, wrong names refused with
# their reasons; saved, then read back by check_items.py from the item files, the item listing and the
# variables exchange file. A second start (items-reopen.e2e) lists them again from the item files; both
# starts' item lists are read row by row, each item's Address column compared with its item file.
# The items stay: they are the plain adapter's own, and later phases find their devices by name.
# needs:
failed=0
out="$E2E_ARTIFACTS/items"
e2e_play items "$E2E_ROOT/scripts/e2e/phases/items/items.e2e" /STEP_DEV || failed=1
e2e_play items-reopen "$E2E_ROOT/scripts/e2e/phases/items/items-reopen.e2e" /STEP_DEV || failed=1
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || python3 "$E2E_ROOT/scripts/e2e/phases/items/check_items.py" "$saved" "$out/steps.log" \
  "$E2E_ARTIFACTS/items-reopen/steps.log" || failed=1
exit "$failed"
