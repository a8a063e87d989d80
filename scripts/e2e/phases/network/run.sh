# The network tree used as a user does (network.e2e), in the end-to-end network, on the saved E2E
# configuration; check_network.py reads the saved configuration, which is put back afterwards.
# needs:
failed=0
out="$E2E_ARTIFACTS/network"
mkdir -p "$out"
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
kept="$E2E_WORK/network-kept"
rm -rf "$kept"
cp -a "$configuration" "$kept"
E2E_NET=1
E2E_NET_OPTIONS=()
# The adapter no library file describes, inserted from the network tree.
E2E_MESSAGES=('Error: ^EDS file not found in base for the device E2E Unknown Adapter Version 02\.07$'
  'Information: ^Configuration saved\.$')
e2e_play network "$E2E_ROOT/scripts/e2e/phases/network/network.e2e" /STEP_DEV || failed=1
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/network/check_network.py" "$out" "$configuration" || failed=1
rm -rf "$configuration"
cp -a "$kept" "$configuration"
exit "$failed"
