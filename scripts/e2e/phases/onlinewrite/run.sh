# The device sheet's online pages that write, on the saved channel in the end-to-end network
# (onlinewrite.e2e): the plain adapter's General page pings, its port settings written from Port
# Configuration (one part, then all), the address of an adapter that refuses them pasted (each refusal
# told), an address typed that nothing answers (a stopping ping loop, a failed reading, a failed reset);
# the modular adapter's text parameter; Online Action on the network
# tree's root (a stopping ping loop, a typed path, repeated requests that reach nothing). Each responder
# records the explicit requests it receives; check_onlinewrite.py reads the records and the step log, and
# checks that nothing saved changed.
# In advanced mode (Online Action shows the path of an explicit message); the configuration's settings
# file is put back afterwards.
# needs:
settings="$E2E_WORK/home/.local/share/tarvic/Config/E2E/configuration.ini"
cp "$settings" "$E2E_WORK/onlinewrite-configuration.ini" || status=1
e2e_expert_mode "$settings" || status=1
record="$E2E_WORK/onlinewrite-received"
rm -rf "$record"
mkdir -p "$record"
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/online/check_online.py" snapshot "$E2E_WORK" \
  > "$E2E_WORK/onlinewrite-before.txt" || status=1
E2E_NET=1
E2E_NET_OPTIONS=(--record "$record")
E2E_MESSAGES=('Error: ^Error writing Address Type and DNS Enabled parameters in the device\.  +Status: Privilege violation'
  'Error: ^Error writing Host Name parameter in the device\.  +Status: Privilege violation'
  'Error: ^Error writing TCP/IP parameters in the device\.  +Status: Privilege violation'
  'Error: ^Error writing Physical Interface parameters in the device\.  +Status: Privilege violation'
  'Error: ^Error reading parameters from the device\.  +Status: Device is not present on the network\.'
  'Error: ^The command Reset module has failed\.  +status\(0x3A\): Device is not present on the network\.$')
e2e_play onlinewrite "$E2E_ROOT/scripts/e2e/phases/onlinewrite/onlinewrite.e2e" /STEP_DEV || status=1
cp "$record"/*.txt "$E2E_ARTIFACTS/onlinewrite/" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/onlinewrite/check_onlinewrite.py" "$E2E_WORK" \
  "$E2E_ARTIFACTS/onlinewrite" "$record" "$E2E_WORK/onlinewrite-before.txt" || status=1
cp "$E2E_WORK/onlinewrite-configuration.ini" "$settings" || status=1
exit "${status:-0}"
