# A modular device's chassis as a user edits it, on the saved E2E configuration (chassis.e2e): the
# rack-optimised adapter and its modules added to the library and to the channel, the chassis page's
# drag, insert, moves, removal and chassis choice, a module's slot changed on its General page and a
# module added into an empty slot from the channel tree. check_chassis.py reads the saved block files,
# image, listing, item files and XSY export. The device stays (named Opt). A second start
# (chassis-online.e2e) reopens the saved chassis and, online, resets a module of the modular adapter:
# check_chassis.py reads the modular responder's record (e2e-netns.sh --record).
failed=0
e2e_play chassis "$E2E_ROOT/scripts/e2e/chassis.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/chassis/steps.log" || { echo "chassis: the script did not pass"; failed=1; }
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/check_chassis.py" "$saved" \
  || failed=1
record="$E2E_WORK/chassis-received"
rm -rf "$record"
mkdir -p "$record"
E2E_NET=1
E2E_NET_OPTIONS=(--record "$record")
e2e_play chassis-online "$E2E_ROOT/scripts/e2e/chassis-online.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/chassis-online/steps.log" || { echo "chassis: the online script did not pass"; failed=1; }
cp "$record"/*.txt "$E2E_ARTIFACTS/chassis-online/" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/check_chassis.py" --reset "$record/modular.txt" || failed=1
exit "$failed"
