# A connection's keying and time-out multiplier, the expert connection information, the channel's scan
# times and a module's comment, set through the sheets of the saved E2E configuration in expert mode
# (connection.e2e) and read back from the saved block file, image and listings (check_connection.py); the
# custom key opened again in a second start (connection-reopen.e2e), its page read row by row.
# Runs last: it changes the saved configuration.
# needs:
failed=0
out="$E2E_ARTIFACTS/connection"
mkdir -p "$out"
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
e2e_expert_mode "$configuration/configuration.ini" || failed=1
E2E_MESSAGES=('Information: ^Configuration saved\.$')
e2e_play connection "$E2E_ROOT/scripts/e2e/phases/connection/connection.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$out/steps.log" || { echo "connection: the script did not pass"; failed=1; }
# The connection's type in words on its page.
grep -q 'dump .*QTreeWidget #13605.*"Connection Type" "Exclusive Owner"' "$out/steps.log" ||
    { echo "connection: the page does not show the connection type Exclusive Owner"; failed=1; }
# The custom key opened again in a start of its own (nothing saved): its page's rows as saved.
E2E_MESSAGES=()
e2e_play connection-reopen "$E2E_ROOT/scripts/e2e/phases/connection/connection-reopen.e2e" /STEP_DEV || failed=1
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || python3 "$E2E_ROOT/scripts/e2e/phases/connection/check_connection.py" "$saved" \
  "$E2E_ARTIFACTS/connection-reopen/steps.log" || failed=1
exit "$failed"
