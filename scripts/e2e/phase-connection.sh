# A connection's keying and time-out multiplier, the expert connection information, the channel's scan
# times and a module's comment, set through the sheets of the saved E2E configuration in expert mode
# (connection.e2e) and read back from the saved block file, image and listings (check_connection.py).
# Runs last: it changes the saved configuration.
failed=0
out="$E2E_ARTIFACTS/connection"
mkdir -p "$out"
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
python3 - "$configuration/configuration.ini" <<'PY' || failed=1
import re, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
text, n = re.subn(r"(?m)^Expert_mode=.*$", "Expert_mode=1", text)
if n == 0:
    text = re.sub(r"(?m)^\[General_parameters\]\r?$", lambda m: m.group(0) + "\nExpert_mode=1", text, count=1)
open(path, "w", encoding="latin-1").write(text)
PY
e2e_play connection "$E2E_ROOT/scripts/e2e/connection.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$out/steps.log" || { echo "connection: the script did not pass"; failed=1; }
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || python3 "$E2E_ROOT/scripts/e2e/check_connection.py" "$saved" || failed=1
exit "$failed"
