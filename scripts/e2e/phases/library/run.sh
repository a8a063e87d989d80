# The device library used as a user does (library.e2e) on the saved E2E configuration; check_library.py
# reads the library folder, its catalogue and the saved configuration. The configuration and the library
# are put back as they were, for the phases after this one.
# needs:
failed=0
out="$E2E_ARTIFACTS/library"
mkdir -p "$out"
e2e_keep library || exit 1
if ! grep -q "Tarvic Test Adapter" "$library/edslist.xml"; then
  echo "run-e2e: library: no library catalogue naming the plain adapter" >&2
  exit 1
fi
# The wizard's folder: the plain adapter's description with file revision 1.1, and a new product made
# from it (product code 1002).
eds="$E2E_WORK/library-eds"
e2e_fresh_folder "$eds"
plain="$E2E_ROOT/scripts/e2e/devices/base/E2EPlainAdapter.eds"
sed 's/^\(\s*Revision = \)1\.0;/\11.1;/' "$plain" > "$eds/E2EPlainAdapterRevision.eds"
sed -e 's/ProdCode = 1001;/ProdCode = 1002;/' -e 's/"Tarvic Test Adapter"/"E2E Spare Adapter"/' \
  -e 's/"E2E-ADAPTER"/"E2E-SPARE"/' "$plain" > "$eds/E2ESpareAdapter.eds"
sed "s|@EDS@|$eds|g" "$E2E_ROOT/scripts/e2e/phases/library/library.e2e" > "$out/library.e2e"
cp "$library/edslist.xml" "$out/edslist-before.xml"
E2E_MESSAGES=('Information: ^The device library now holds Tarvic Test Adapter for 002F000C03E90207\.eds, in place of Tarvic Test Adapter\.$'
  'Information: ^Configuration saved\.$')
e2e_play library "$out/library.e2e" /STEP_DEV || failed=1
cp "$library/edslist.xml" "$out/edslist-after.xml" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/library/check_library.py" "$out" "$library" "$configuration" || failed=1
# Put back.
e2e_put_back library
exit "$failed"
