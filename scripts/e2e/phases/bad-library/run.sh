# Bad input: the stored device library's catalogue "edslist.xml" is damaged (cut off) before the program
# starts. The program keeps it as "edslist.xml.bad", says so at level 0 in the message view, makes the
# catalogue again from the library's EDS files and writes it at once (a warning gives the number of
# entries); Library Add of the fixture folder then finds every file already there. Nothing of the saved
# E2E configuration changes. check_bad_library.py reads what it left.
# needs:
failed=0
out="$E2E_ARTIFACTS/bad-library"
mkdir -p "$out"
# The stored library: the folder of the library's "template.qn", which holds "edslist.xml".
library=$(find "$E2E_WORK/home" -name template.qn -printf '%h\n' -quit)
if [ -z "$library" ] || [ ! -f "$library/edslist.xml" ]; then
  echo "run-e2e: bad-library: no stored library with an edslist.xml" >&2
  exit 1
fi
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
# Every saved file of the configuration; the two message logs grow at every start.
hashes() { (cd "$configuration" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
hashes > "$out/hashes-before.txt"
cp "$library/edslist.xml" "$out/edslist-before.xml"
rm -f "$library/edslist.xml.bad"
# Cut off in the middle: no longer a whole XML document.
head -c $(($(stat -c %s "$library/edslist.xml") / 2)) "$out/edslist-before.xml" > "$out/edslist-damaged.xml"
cp "$out/edslist-damaged.xml" "$library/edslist.xml"
E2E_MESSAGES=('Error: ^The device library catalogue .*/edslist\.xml cannot be read \(.*\); it was renamed .*/edslist\.xml\.bad\.$'
  'Warning: ^The damaged device library catalogue .*/edslist\.xml was set aside as .*/edslist\.xml\.bad and made again from the EDS files of the library folder: \d+ entries\.$')
e2e_play bad-library "$E2E_ROOT/scripts/e2e/phases/bad-library/bad-library.e2e" /STEP_DEV || failed=1
hashes > "$out/hashes-after.txt"
# The message log: the rows of the message view, with their level.
cp "$configuration/Tarvic.log" "$out/Tarvic.log" 2>/dev/null || true
python3 "$E2E_ROOT/scripts/e2e/phases/bad-library/check_bad_library.py" "$E2E_ROOT/scripts/e2e/phases/bad-library/bad-library.e2e" "$out" "$library" || failed=1
exit "$failed"
