# The help where the user asks for it, on the saved E2E configuration in the end-to-end network (help.e2e):
# F1 in the main window, on the channel tree and on the library, opens the help at its first section; the
# Help of the module's TCP/IP window, of Display Options and of Online Action (on the plain adapter, after
# Read Network) opens each one's section; the library's wizard left by Cancel writes nothing; in the
# Configuration Manager a second click on the selected row followed at once by Backup leaves no rename
# behind the backup, and no "already exists" comes when the selection moves. Nothing is changed: every
# saved file keeps its bytes, and the backup file is written. check_help.py reads the step log: each F1
# and Help opened the installed help once, at a section headed by its window's name.
# splash: shown
# needs:
failed=0
out="$E2E_ARTIFACTS/help"
mkdir -p "$out"
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
hashes() { (cd "$configuration" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
hashes > "$out/hashes-before.txt"
# The Backup's file dialog answers a path in this phase's artifacts.
sed "s|@OUT@|$out|g" "$E2E_ROOT/scripts/e2e/phases/help/help.e2e" > "$out/help.e2e"
E2E_NET=1
E2E_NET_OPTIONS=()
# Read Network finds the adapter no library file describes.
E2E_MESSAGES=('Error: ^EDS file not found in base for the device E2E Unknown Adapter Version 02\.07$')
e2e_play help "$out/help.e2e" /STEP_DEV || failed=1
hashes > "$out/hashes-after.txt"
if ! cmp -s "$out/hashes-before.txt" "$out/hashes-after.txt"; then
  echo "help: the saved configuration changed" >&2
  diff "$out/hashes-before.txt" "$out/hashes-after.txt" >&2 || true
  failed=1
fi
if grep -q "already exists" "$out/steps.log"; then
  echo "help: a box said a configuration already exists" >&2
  failed=1
fi
python3 "$E2E_ROOT/scripts/e2e/phases/help/check_help.py" "$out/help.e2e" "$out" || failed=1
if [ ! -s "$out/E2E.apa" ]; then
  echo "help: the backup file was not written" >&2
  failed=1
fi
exit "$failed"
