# A device the library lacks, in the end-to-end network (its "generic" role): detected, inserted as a
# generic device, its EDS changed from its General page to the plain adapter's (the question's and the
# dialog's Cancel, and the replacement's sheet left by Cancel, change nothing), and the save.
# check_generic.py reads the saved block file and listings. The device stays in the configuration.
# needs:
failed=0
saved=$(e2e_saved_folder) || exit 1
check="$E2E_ROOT/scripts/e2e/phases/generic/check_generic.py"
before=$(PYTHONDONTWRITEBYTECODE=1 python3 "$check" count "$saved") || exit 1
E2E_NET=1
E2E_NET_OPTIONS=()
# The adapter no library file describes, inserted from the network tree.
E2E_MESSAGES=('Error: ^EDS file not found in base for the device E2E Unknown Adapter')
e2e_play generic "$E2E_ROOT/scripts/e2e/phases/generic/generic.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/generic/steps.log" || { echo "generic: the script did not pass"; failed=1; }
PYTHONDONTWRITEBYTECODE=1 python3 "$check" changed "$saved" "$before" || failed=1
exit "$failed"
