# Configurations in the Configuration Manager (manager.e2e): a configuration of the played user's own,
# "MGR", with a module saved in it, backed up into a file, its module deleted with its files, the
# backup restored as "MGRBACK" and opened; then "BROKEN", a copy of the saved E2E configuration whose
# channel parameter file this script damaged, opened: the library's error reaches the user as the
# plug-in's FATAL line, and the debug log names it. check_manager.py reads the backup file, the
# folders and the logs. The phase leaves the run's stored data as it found it.
# needs:
failed=0
out="$E2E_ARTIFACTS/manager"
mkdir -p "$out"
stored="$E2E_WORK/home/.local/share/tarvic/Config"
e2e=$(e2e_saved_folder) || exit 1
rm -rf "$stored/MGR" "$stored/MGRBACK" "$stored/BROKEN" "$out/folders"
cp -a "$e2e" "$stored/BROKEN"
rm -f "$stored/BROKEN/Log.txt"
# The channel's parameter tree cut in the middle.
python3 - "$stored/BROKEN/EipIOBin.10" <<'PY' || failed=1
import sys
path = sys.argv[1]
data = open(path, "rb").read()
open(path, "wb").write(data[:len(data) // 2])
PY
cp "$stored/configpath.ini" "$out/configpath.ini.before"
# The file dialogs answer paths in this phase's artifacts.
sed "s|@OUT@|$out|g" "$E2E_ROOT/scripts/e2e/phases/manager/manager.e2e" > "$out/manager.e2e"
# The configuration BROKEN cannot be opened: said as the error the phase provokes.
E2E_MESSAGES=('Error: ^FATAL : Error opening configuration\. To see the error description'
  'Information: ^Configuration saved\.$')
e2e_play manager "$out/manager.e2e" /STEP_DEV || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/manager/check_manager.py" "$stored" "$out" || failed=1

# What the later phases start from: the current configuration as before, no second saved channel.
cp "$out/configpath.ini.before" "$stored/configpath.ini"
mkdir -p "$out/folders"
for name in MGR MGRBACK BROKEN; do
  [ ! -d "$stored/$name" ] || mv "$stored/$name" "$out/folders/"
  rm -f "$stored/.$name.lock"
done
exit "$failed"
