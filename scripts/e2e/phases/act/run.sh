# The online windows that act, on the saved channel in the end-to-end network (act.e2e): Online
# Parameters synchronised with the plain adapter, and the network tree's Online Action on it (Ping, Port
# Configuration written, explicit messages). Each responder records every explicit request it receives
# (e2e-netns.sh --record); check_act.py reads the plain adapter's record, the step log and the screenshots,
# and checks that nothing saved changed.
# needs:
record="$E2E_WORK/act-received"
rm -rf "$record"
mkdir -p "$record"
check="$E2E_ROOT/scripts/e2e/phases/act/check_act.py"
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/online/check_online.py" snapshot "$E2E_WORK" > "$E2E_WORK/act-before.txt" || status=1
E2E_NET=1
E2E_NET_OPTIONS=(--record "$record")
E2E_MESSAGES=('Error: ^EDS file not found in base for the device E2E Unknown Adapter Version 02\.07$')
e2e_play act "$E2E_ROOT/scripts/e2e/phases/act/act.e2e" /STEP_DEV || status=1
cp "$record"/*.txt "$E2E_ARTIFACTS/act/" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$check" "$E2E_WORK" "$E2E_ARTIFACTS/act" "$record" "$E2E_WORK/act-before.txt" || status=1
exit "${status:-0}"
