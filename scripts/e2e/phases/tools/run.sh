# The installed command-line tools on the run's own files and responders. eds-tool analyses the run's
# device descriptions (full and fast), refuses a cut one, lists the program's stored device library and
# imports into a library folder of its own. selvanectl reads the system values, lists, describes, backs up
# and restores the saved E2E configuration into a copy, duplicates, renames, activates and stamps that
# copy, refuses what it must, backs up and restores the saved channel's folder, and removes its copies
# (E2E is the active configuration again). nethra-cli, in the end-to-end network, detects the four
# responders, reads an identity and attributes (unconnected and connected), pings and downloads the saved
# image over FTP. Each output is kept in <artifacts>/tools and checked where the result lands.
# needs:
failed=0
out="$E2E_ARTIFACTS/tools"
mkdir -p "$out"
bin="$E2E_WORK/prefix/bin"
work="$E2E_WORK/tools"
rm -rf "$work"
mkdir -p "$work"
configs="$XDG_DATA_HOME/tarvic/Config"
eds="$E2E_ROOT/scripts/e2e/devices/base"
# The stored-data folder's settings (active configuration, splash), as the phases after this one expect them.
cp "$configs/configpath.ini" "$work/configpath.before"
# The saved E2E channel, found before the phase adds copies of it.
saved=$(e2e_saved_folder) || failed=1

fail() { echo "run-e2e: tools: $*" >&2; failed=1; }
# run NAME STATUS COMMAND...: the output (both streams) in NAME.txt; the command must end with STATUS.
run() {
  local name=$1 want=$2 rc=0
  shift 2
  "$@" > "$out/$name.txt" 2>&1 || rc=$?
  [ "$rc" = "$want" ] || fail "$name ended with $rc, not $want (see $out/$name.txt)"
}
# expect NAME REGEX: a line of NAME.txt matches (extended regex).
expect() { grep -Eq -- "$2" "$out/$1.txt" || fail "$1: no line matching '$2'"; }
# refuse NAME REGEX: no line of NAME.txt matches.
refuse() { ! grep -Eq -- "$2" "$out/$1.txt" || fail "$1: a line matches '$2'"; }
# The files directly in a folder (a backup holds no sub-folder) with their checksums, logs aside (they grow
# at every start).
hashes() { (cd "$1" && find . -maxdepth 1 -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 -r sha256sum); }

# --- eds-tool ---
run eds-analyse 0 "$bin/eds-tool" "$eds/E2EModularAdapter.eds" "$eds/E2EPlainAdapter.eds"
[ "$(grep -c '^  result: ok$' "$out/eds-analyse.txt")" = 2 ] || fail "eds-analyse: not two files analysed without error"
expect eds-analyse '^ +[0-9]+: \[ProdCode\] \[=\] \[1001\]$'
expect eds-analyse '^ +[0-9]+: \[Connection\] \[1\] \[=\]'
run eds-fast 0 "$bin/eds-tool" --fast "$eds/E2EPlainAdapter.eds"
expect eds-fast '^  result: ok$'
# A description cut before its device class is refused with its reason.
head -n 23 "$eds/E2EPlainAdapter.eds" > "$work/Cut.eds"
run eds-cut 1 "$bin/eds-tool" "$work/Cut.eds"
expect eds-cut '^  error: .*neither the EtherNet/IP device class nor modular section'
expect eds-cut '^  result: failed$'
# A call it cannot understand gets the usage, as with the other two tools below.
run eds-usage 2 "$bin/eds-tool" --frobnicate
expect eds-usage '^usage: eds-tool'
# The program's stored library (the folder of its template.qn): one line for each entry of its catalogue.
library=$(find "$E2E_WORK/home" -name template.qn -printf '%h\n' -quit)
if [ -z "$library" ]; then
  fail "no stored device library"
else
  run eds-list-stored 0 "$bin/eds-tool" --list "$library"
  python3 - "$library/edslist.xml" "$out/eds-list-stored.txt" <<'PY' || fail "eds-list-stored: not the catalogue's entries"
import re, sys
catalogue = sorted(re.findall(r'FileName="([^"]+)"', open(sys.argv[1], encoding="latin-1").read()))
listed = sorted(line.split("\t")[1] for line in open(sys.argv[2], encoding="latin-1") if line.count("\t") == 3)
if catalogue != listed:
    sys.exit(f"catalogue {catalogue}, listed {listed}")
PY
fi
# An import into a library folder of the phase's own: the good file goes in, the cut one is refused.
run eds-import 1 "$bin/eds-tool" --import "$work/library" "$eds/E2EPlainAdapter.eds" "$work/Cut.eds"
expect eds-import '^  result: imported 002F000C03E90207\.eds$'
expect eds-import '^  result: failed '
run eds-list-own 0 "$bin/eds-tool" --list "$work/library"
expect eds-list-own $'^Module\t002F000C03E90207\\.eds\t2\tTarvic Test Adapter$'
[ "$(grep -c . "$out/eds-list-own.txt")" = 1 ] || fail "eds-list-own: not one entry in the phase's own library"

# --- selvanectl ---
ctl="$bin/selvanectl"
run ctl-list 0 "$ctl" list
expect ctl-list $'^\\* E2E\t'
run ctl-get-path 0 "$ctl" get 4
expect ctl-get-path '/Config/E2E/?$'
run ctl-get-stored 0 "$ctl" get 5
expect ctl-get-stored "^$XDG_DATA_HOME/tarvic/?\$"
run ctl-describe 0 "$ctl" describe E2E
expect ctl-describe '^Description Configuration E2E$'
# The splash setting written and read back, then put back.
run ctl-get-splash 0 "$ctl" get 11
splash=$(tr -d '\r\n' < "$out/ctl-get-splash.txt")
run ctl-set-splash 0 "$ctl" set 11 1
run ctl-get-splash-set 0 "$ctl" get 11
expect ctl-get-splash-set '^1$'
run ctl-set-splash-back 0 "$ctl" set 11 "${splash:-0}"

# A backup of E2E restored under another name holds the same files (its description aside).
run ctl-backup 0 "$ctl" backup E2E "$work/e2e.bak"
[ -s "$work/e2e.bak" ] || fail "ctl-backup: no backup file"
run ctl-restore 0 "$ctl" restore "$work/e2e.bak" TOOLS_RESTORED
if [ -d "$configs/TOOLS_RESTORED" ]; then
  hashes "$configs/E2E" | grep -v ' ./[Dd]esc' > "$out/e2e.sums"
  hashes "$configs/TOOLS_RESTORED" | grep -v ' ./[Dd]esc' > "$out/restored.sums"
  diff "$out/e2e.sums" "$out/restored.sums" > "$out/restored.diff" ||
    fail "ctl-restore: the restored configuration's files differ from E2E's (restored.diff)"
else
  fail "ctl-restore: no configuration TOOLS_RESTORED"
fi
run ctl-duplicate 0 "$ctl" duplicate TOOLS_RESTORED TOOLS_COPY
run ctl-rename 0 "$ctl" rename TOOLS_COPY TOOLS_RENAMED
run ctl-describe-set 0 "$ctl" describe TOOLS_RENAMED "copied by the tools"
run ctl-describe-get 0 "$ctl" describe TOOLS_RENAMED
expect ctl-describe-get '^copied by the tools$'
run ctl-activate 0 "$ctl" activate TOOLS_RENAMED
run ctl-stamp 0 "$ctl" stamp
run ctl-list-copies 0 "$ctl" list
expect ctl-list-copies $'^\\* TOOLS_RENAMED\t.*\tcopied by the tools$'
expect ctl-list-copies $'^  TOOLS_RESTORED\t'
expect ctl-list-copies $'^  E2E\t'
refuse ctl-list-copies $'TOOLS_COPY\t'
# Refusals: a name in use, a configuration that is not there, a file that is not a backup.
run ctl-create-taken 1 "$ctl" create E2E
expect ctl-create-taken 'already exists'
run ctl-delete-missing 1 "$ctl" delete TOOLS_NOWHERE
expect ctl-delete-missing 'No such configuration'
run ctl-restore-not-backup 1 "$ctl" restore "$eds/E2EPlainAdapter.eds"
expect ctl-restore-not-backup 'not a configuration backup'
run ctl-usage 2 "$ctl" frobnicate
expect ctl-usage '^usage: selvanectl'
# A folder's backup: the saved channel's folder comes back whole.
if [ -n "${saved:-}" ]; then
  run ctl-backup-folder 0 "$ctl" backup-folder E2E-CHANNEL "$work/channel.bak" "$saved"
  mkdir -p "$work/channel"
  run ctl-restore-folder 0 "$ctl" restore-folder "$work/channel.bak" "$work/channel"
  diff <(hashes "$saved") <(hashes "$work/channel") > "$out/channel.diff" ||
    fail "the restored channel folder differs from the saved one (channel.diff)"
fi
# The copies go; E2E is the active configuration again, as the phases after this one expect.
run ctl-activate-back 0 "$ctl" activate E2E
run ctl-delete-renamed 0 "$ctl" delete TOOLS_RENAMED
run ctl-delete-restored 0 "$ctl" delete TOOLS_RESTORED
run ctl-list-after 0 "$ctl" list
expect ctl-list-after $'^\\* E2E\t'
refuse ctl-list-after 'TOOLS_'
diff "$work/configpath.before" "$configs/configpath.ini" > "$out/configpath.diff" ||
  fail "the stored-data folder's configpath.ini is not as before (configpath.diff)"

# --- nethra-cli, in the end-to-end network ---
run net-usage 2 "$bin/nethra-cli" identity not-an-address
expect net-usage '^usage: nethra-cli'
if [ -n "${saved:-}" ] && [ -f "$saved/Dravo.BIN" ]; then image="$saved/Dravo.BIN"; else image="$eds/E2EPlainAdapter.eds"; fi
mkdir -p "$work/ftp"
cat > "$work/nethra.sh" <<'SH'
# In tarvic's namespace: each command's output in OUT/net-NAME.txt and its status in OUT/net-NAME.rc.
cli=$1 out=$2 image=$3
one() { local name=$1; shift; "$cli" "$@" > "$out/net-$name.txt" 2>&1; echo $? > "$out/net-$name.rc"; }
one scan scan 2500
one identity identity "$E2E_MODULAR"
one host getattr "$E2E_PLAIN" 0xF5 1 6
one name-connected getattr "$E2E_MODULAR" 1 1 7 connected
one no-class getattr "$E2E_PLAIN" 0x99 1 1
one ping ping "$E2E_PLAIN"
one download download "$E2E_SCANNER" "$image" /conf
SH
bash "$E2E_ROOT/scripts/e2e-netns.sh" --ftp-root "$work/ftp" -- bash "$work/nethra.sh" "$bin/nethra-cli" "$out" "$image" \
  > "$out/net.txt" 2>&1 || fail "the end-to-end network did not run the commands (net.txt)"
status_of() { [ "$(cat "$out/net-$1.rc" 2>/dev/null)" = "$2" ] || fail "nethra-cli $1 ended with $(cat "$out/net-$1.rc" 2>/dev/null), not $2"; }
for name in scan identity host name-connected ping download; do status_of "$name" 0; done
status_of no-class 1
for station in 10.78.0.10 10.78.0.11 10.78.0.12; do
  expect net-scan "^station $station vendor 47 type 12 .*name \"Tarvic Test Adapter\""
done
expect net-scan '^station 10.78.0.13 vendor 47 type 12 .*name "E2E Unknown Adapter"'
expect net-identity '^product_code 2001$'
expect net-identity '^serial 0x12345678$'
# The host name attribute: a CIP string "plain"; the product name: a short string.
expect net-host '^data 05 00 70 6C 61 69 6E'
expect net-name-connected '^data 13 54 61 72 76 69 63 20 54 65 73 74'
expect net-no-class '^general_status 0x05$'
expect net-ping '^reply from 10.78.0.12: bytes='
expect net-download "^sent ${image##*/}\$"
cmp -s "$image" "$work/ftp/conf/${image##*/}" || fail "the module's FTP server did not receive the image whole"
[ "$failed" != 0 ] || rm -rf "$work"
exit "$failed"
