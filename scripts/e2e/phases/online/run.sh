# Step 7: the saved channel online with the scanner module of the end-to-end network: Go Online,
# Read Network (the two adapters, not the module), Online Action on the plain adapter (its port window
# reads it as it opens), Download of the image over FTP, Go Offline, Exit.
# check_online.py compares the file the module's FTP server received with the saved "Dravo.BIN" and
# checks that nothing saved changed.
# needs:
ftp_root="$E2E_WORK/online-ftp"
rm -rf "$ftp_root"
mkdir -p "$ftp_root"
check="$E2E_ROOT/scripts/e2e/phases/online/check_online.py"
PYTHONDONTWRITEBYTECODE=1 python3 "$check" snapshot "$E2E_WORK" > "$E2E_WORK/online-before.txt" || status=1
E2E_NET=1
E2E_NET_OPTIONS=(--ftp-root "$ftp_root")
E2E_MESSAGES=('Error: ^EDS file not found in base for the device E2E Unknown Adapter Version 02\.07$'
  'Information: ^Configuration successfully downloaded in the module\.$')
e2e_play online "$E2E_ROOT/scripts/e2e/phases/online/online.e2e" /STEP_DEV || status=1
# The configuration's message log, for the artifacts (the scan's lines are only there).
cp "$E2E_WORK/home/.local/share/tarvic/Config/E2E/Tarvic.log" "$E2E_ARTIFACTS/online/" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$check" check "$E2E_WORK" "$E2E_ARTIFACTS/online" "$ftp_root" "$E2E_WORK/online-before.txt" || status=1
exit "${status:-0}"
