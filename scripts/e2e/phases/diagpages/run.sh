# The online pages of the saved channel's devices in diagnostic mode (diagpages.e2e), in the end-to-end
# network, with the support and expert modes on (configuration.ini) and the module's identity test off
# ("NoTest" of custom.ini): the scanner's identity differs from the channel's, and polling goes on. The
# scanner reports failing connections and I/O data (check_diagpages.py records); the plain adapter's
# TCP/IP object answers single attributes only. Once the step log shows "09-before-identity-error", the
# scanner answers its identity with an error; its FTP folder cannot take the image. Each responder records what it receives (--record);
# check_diagpages.py checks the pages' dumps, those records and that nothing saved changed. The settings
# files are put back.
# needs:
out="$E2E_ARTIFACTS/diagpages"
mkdir -p "$out"
tool="$E2E_ROOT/scripts/e2e/shared/diagnostic.py"
check="$E2E_ROOT/scripts/e2e/phases/diagpages/check_diagpages.py"
if ! grep -rqa "Diag&nostic" "$E2E_WORK/prefix"; then
  echo "run-e2e: diagpages: the installed plug-in has no Diagnostic command in its Devices menu: skipped"
  exit 0
fi
folder=$(e2e_saved_folder) || exit 1
if ! python3 "$tool" devices "$folder"; then
  echo "run-e2e: diagpages: the saved channel does not hold the run's two adapters: skipped"
  exit 0
fi
records="$E2E_WORK/diagpages-records"
received="$E2E_WORK/diagpages-received"
rm -rf "$records" "$received"
mkdir -p "$records" "$received"
PYTHONDONTWRITEBYTECODE=1 python3 "$check" records "$folder" "$records" || exit 1
# The module answers with the saved image's version and CRC, under another product code.
info="$E2E_WORK/diagpages-module-info"
python3 "$tool" module-info "$folder/Dravo.BIN" "$info" || exit 1
sed -i 's/product=[0-9]*/product=1026/' "$info"
# The module's FTP folder holds a folder where the image would go: its download fails.
ftp_root="$E2E_WORK/diagpages-ftp"
rm -rf "$ftp_root"
mkdir -p "$ftp_root/conf/Dravo.BIN"
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/online/check_online.py" snapshot "$E2E_WORK" > "$out/before.txt" || exit 1

# The settings a support technician sets; both files are put back as they were.
settings="$folder/configuration.ini"
custom="$E2E_WORK/home/.local/share/tarvic/Config/custom.ini"
cp -p "$settings" "$out/configuration.ini.before"
had_custom=0
[ -f "$custom" ] && { cp -p "$custom" "$out/custom.ini.before"; had_custom=1; }
python3 - "$settings" <<'PY' || exit 1
import re, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
for key in ("Expert_mode", "Support_Mode"):
    text, n = re.subn(r"(?m)^%s=.*$" % key, key + "=1", text)
    if n == 0:
        text = re.sub(r"(?m)^\[General_parameters\]\r?$", lambda m: m.group(0) + "\n%s=1" % key, text, count=1)
open(path, "w", encoding="latin-1").write(text)
PY
printf '[Test]\r\nNoTest=1\r\n' > "$custom"

rm -f "$out/identity-error.set"
PYTHONDONTWRITEBYTECODE=1 python3 "$check" after-step "$out/steps.log" "09-before-identity-error" "$info" \
  "identity_error=0x08" "$out/identity-error.set" > "$out/writer.log" 2>&1 &
writer=$!
E2E_NET=1
E2E_NET_OPTIONS=(--module-info "$info" --diag-dir "$records" --record "$received" --ftp-root "$ftp_root"
  --role-option plain --no-gaa=tcpip)
E2E_MESSAGES=('Error: ^File 002F000C07D10207\.eds\. E2E Modular Adapter\. Impossible to get informations from the connection Exclusive Owner\. Error 4\.$'
  'Error: ^File 002F000700330101\.eds\. Slot Module 1\. Impossible to read data from the connection Exclusive Owner\. Error 4\.$'
  'Error: ^Impossible to download the configuration\. Status 52\.')
# The script waits for the writer's file in this run's artifacts.
sed "s|@OUT@|$out|g" "$E2E_ROOT/scripts/e2e/phases/diagpages/diagpages.e2e" > "$out/diagpages.e2e"
e2e_play diagpages "$out/diagpages.e2e" /STEP_DEV || status=1
wait "$writer" || { echo "run-e2e: diagpages: the scanner's identity was not turned into an error" >&2; status=1; }
cat "$out/writer.log"

cp -p "$out/configuration.ini.before" "$settings"
if [ "$had_custom" = 1 ]; then cp -p "$out/custom.ini.before" "$custom"; else rm -f "$custom"; fi
if [ -n "$(find "$ftp_root" -type f)" ]; then
  echo "check: FAILED the refused download left files in the module's FTP folder: $(find "$ftp_root" -type f)" >&2
  status=1
fi
cp "$received"/*.txt "$out/" 2>/dev/null || true
# The configuration's message log, for the artifacts (the pages' failures are written there).
cp "$folder/Tarvic.log" "$out/" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$check" check "$E2E_WORK" "$out" "$received" "$out/before.txt" "$folder" || status=1
exit "${status:-0}"
