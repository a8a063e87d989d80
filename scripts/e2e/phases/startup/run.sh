# A start over a configuration whose "configuration.ini" an older version of the program wrote: a copy
# of the saved E2E configuration, "OLDCNF", marked as stored by version 0.9 and without its block files
# and image. The played user accepts the conversion; its progress dialog rewrites the channel
# (startup.e2e) and the user hides the output bar and saves; check_startup.py finds the settings in the
# current version and the channel's files made again, equal to E2E's. A second start (startup-again.e2e)
# asks nothing and shows the output bar hidden as saved. The phase leaves the run's stored data as it
# found it.
# needs:
failed=0
out="$E2E_ARTIFACTS/startup"
mkdir -p "$out"
stored="$E2E_WORK/home/.local/share/tarvic/Config"
e2e=$(e2e_saved_folder) || exit 1
old="$stored/OLDCNF"
rm -rf "$old"
cp -a "$e2e" "$old"
rm -f "$old"/CNF* "$old/Dravo.BIN"
cp "$stored/configpath.ini" "$out/configpath.ini.before"
python3 - "$old/configuration.ini" "$stored/configpath.ini" <<'PY' || failed=1
import re, sys
settings, current = sys.argv[1:]
text = open(settings, encoding="latin-1").read()
text, n = re.subn(r"(?m)^Version=.*$", "Version=0.9", text)
text, m = re.subn(r"(?m)^Service_pack=.*$", "Service_pack=0", text)
if n != 1 or m != 1:
    sys.exit("startup: no version in %s" % settings)
open(settings, "w", encoding="latin-1").write(text)
text = open(current, encoding="latin-1").read()
text, n = re.subn(r"(?m)^ConfigPath=.*$", "ConfigPath=OLDCNF", text)
if n != 1:
    sys.exit("startup: no ConfigPath in %s" % current)
open(current, "w", encoding="latin-1").write(text)
PY
# The configuration an older version wrote is said to be older before it is converted.
E2E_MESSAGES=('Warning: ^The configuration file has a version \(version 0\.9 service pack 0\) older than the current version'
  'Information: ^Module 1 channel 0 update completed\.$'
  'Information: ^Configuration saved\.$')
e2e_play startup "$E2E_ROOT/scripts/e2e/phases/startup/startup.e2e" /STEP_DEV || failed=1
E2E_MESSAGES=()
e2e_play startup-again "$E2E_ROOT/scripts/e2e/phases/startup/startup-again.e2e" /STEP_DEV || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/startup/check_startup.py" "$old" "$e2e" "$out" "$E2E_ARTIFACTS/startup-again" || failed=1

# What the later phases start from: the current configuration as before, no second saved channel.
cp "$out/configpath.ini.before" "$stored/configpath.ini"
rm -rf "$out/OLDCNF"
mv "$old" "$out/OLDCNF"
rm -f "$stored/.OLDCNF.lock"
exit "$failed"
