# The module's local slave, in a configuration of its own: SLAVE, a duplicate of the saved E2E
# configuration whose channel tree is given a local slave as a configuration saved with one holds it
# (add_local_slave.py; the installed data offers no way to insert one). slave.e2e uses it as a user does:
# its node and label, its General page (a size refused, then changed), a save, the connection health
# bit offset the save assigned, the topics it publishes in the item configuration, its copy, and a
# second save. check_slave.py reads where each lands: the adapter EDS Slave1_0.eds, the records of the
# block files and of Dravo.BIN, the listing and the saved tree. A second start (slave-diag.e2e, in the
# end-to-end network), over 33 local slaves, reads the local slave's state and I/O data on its Diagnostic
# page and, offline, is refused a copy and a save. SLAVE is then removed; E2E is again the active
# configuration, untouched.
# needs:
failed=0
out="$E2E_ARTIFACTS/slave"
mkdir -p "$out"
ctl="$E2E_WORK/prefix/bin/selvanectl"
configs="$XDG_DATA_HOME/tarvic/Config"
folder="$configs/SLAVE"
fail() { echo "run-e2e: slave: $*" >&2; failed=1; }
cp "$configs/configpath.ini" "$out/configpath.before"
"$ctl" delete SLAVE > /dev/null 2>&1 || true
"$ctl" duplicate E2E SLAVE > "$out/selvanectl.txt" 2>&1 || fail "selvanectl could not duplicate E2E"
"$ctl" activate SLAVE >> "$out/selvanectl.txt" 2>&1 || fail "selvanectl could not activate SLAVE"
tree="$folder/EipIOBin.10"
[ -f "$tree" ] || fail "no saved channel tree $tree"
# Number 20 (above the run's devices), inputs 101 (8 bytes), outputs 100 (16 bytes), configuration 150.
[ "$failed" = 1 ] || python3 "$E2E_ROOT/scripts/e2e/phases/slave/add_local_slave.py" "$tree" SLAVE_EIP_0 "E2E Local Slave" 20 \
  SLAVE_IN 150 101:8 100:16 || fail "the local slave could not be added to $tree"
[ "$failed" = 1 ] || e2e_play slave "$E2E_ROOT/scripts/e2e/phases/slave/slave.e2e" /STEP_DEV || failed=1
# What the saves left, for check_slave.py.
rm -rf "$out/SLAVE"
[ ! -d "$folder" ] || cp -a "$folder" "$out/SLAVE"
# Diagnostic mode against the scanner responder, which runs the image just saved and reports for local
# slave 1 (number 20): state 33 (no connection), general status 0xFB, extended 0xFB0B (consumption timed
# out), intervals of 10 and 20 ms, and its input and output data. 31 more local slaves, numbered 30 to 60,
# make 33: one above the module's limit; back offline neither a copy nor the save goes through, and the
# saved files stay as they were. The support mode is on (SLAVE's configuration.ini), which shows the
# counters' buttons; the scanner records what it receives (--record).
if [ "$failed" = 0 ]; then
  python3 "$E2E_ROOT/scripts/e2e/phases/slave/add_local_slave.py" "$tree" SLAVE_EIP_X "Extra Slave" 30 EXTRA_ 150 101:4 100:4 31 ||
    fail "31 local slaves could not be added"
  python3 - "$folder/configuration.ini" <<'PY' || fail "the support mode could not be set"
import re, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
text, n = re.subn(r"(?m)^Support_Mode=.*$", "Support_Mode=1", text)
if n == 0:
    text, n = re.subn(r"(?m)^\[General_parameters\]\r?$", lambda m: m.group(0) + "\nSupport_Mode=1", text, count=1)
if n == 0:
    sys.exit("no section General_parameters in %s" % path)
open(path, "w", encoding="latin-1").write(text)
PY
  files() { (cd "$folder" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
  files > "$out/limit-before.txt"
  records="$E2E_WORK/slave-records"
  received="$E2E_WORK/slave-received"
  rm -rf "$records" "$received"
  mkdir -p "$records" "$received"
  python3 "$E2E_ROOT/scripts/e2e/shared/diagnostic.py" module-info "$folder/Dravo.BIN" "$records/module-info" || failed=1
  python3 - "$records" <<'PY'
import struct, sys
record = bytearray(150)
struct.pack_into("<H", record, 22, 33)
struct.pack_into("<II", record, 38, 10, 20)
record[146] = 0xFB
struct.pack_into("<H", record, 148, 0xFB0B)
for name, text in (("slave-1", record.hex()), ("slave-1-in", "0000" + "a1b2c3d4e5f6a7b8c9d0e1f2"),
                   ("slave-1-out", "0000" + "0102030405060708090a0b0c0d0e0f1011121314")):
    open("%s/%s" % (sys.argv[1], name), "w").write(text + "\n")
PY
  E2E_NET=1
  E2E_NET_OPTIONS=(--module-info "$records/module-info" --diag-dir "$records" --record "$received")
  # The 33rd local slave the phase adds: refused, and the save with it.
  E2E_MESSAGES=('Error: ^Your configuration contains currently 33 local slaves\. You can not have more than 32 local slaves'
    'Error: ^This configuration can not be saved\. Your configuration contains currently 33 local slaves\.'
    'Error: ^Your configuration contains already the maximum number of local slaves'
    'Information: ^An error occurs during saving\. The configuration is not saved\.$')
  [ "$failed" = 1 ] || e2e_play slave-diag "$E2E_ROOT/scripts/e2e/phases/slave/slave-diag.e2e" /STEP_DEV || failed=1
  E2E_NET=0
  cp "$received/scanner.txt" "$E2E_ARTIFACTS/slave-diag/" 2>/dev/null || true
  files > "$out/limit-after.txt"
  diff "$out/limit-before.txt" "$out/limit-after.txt" > "$out/limit.diff" ||
    fail "a file of SLAVE changed over 33 local slaves (limit.diff)"
fi
# The copy goes; E2E is the active configuration again, as the phases after this one expect.
"$ctl" activate E2E >> "$out/selvanectl.txt" 2>&1 || fail "selvanectl could not activate E2E again"
"$ctl" delete SLAVE >> "$out/selvanectl.txt" 2>&1 || fail "selvanectl could not delete SLAVE"
diff "$out/configpath.before" "$configs/configpath.ini" > "$out/configpath.diff" ||
  fail "the stored-data folder's configpath.ini is not as before (configpath.diff)"
python3 "$E2E_ROOT/scripts/e2e/phases/slave/check_slave.py" "$E2E_ROOT/scripts/e2e/phases/slave/slave.e2e" "$out" "$out/SLAVE" || failed=1
exit "$failed"
