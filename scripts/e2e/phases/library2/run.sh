# The device library's and the network tree's remaining paths, used as a user does (library2.e2e) in the
# end-to-end network, on the saved E2E configuration: the workspace's device-type combo, the library
# tree's keys and keyboard menu, a library entry's EDS File page, the add-EDS wizard's Help and Cancel
# over a refused, an existing and another revision's file, the network tree's Properties (its debug
# sheet) and keyboard menus, and a network insertion over a configured device left by Cancel.
# check_library2.py reads the dumps, the library folder, its catalogue and option file, and the saved
# listing; the configuration and the library are put back afterwards.
# splash: shown
# needs:
failed=0
out="$E2E_ARTIFACTS/library2"
mkdir -p "$out"
# Both kept in one archive, put back whole at the end.
e2e_keep library2 || exit 1
# The wizard's folder: the plain adapter's own description (already in the library), the same product
# with another major revision (its name then tells the two apart) and a file that is no description.
eds="$E2E_WORK/library2-eds"
rm -rf "$eds"
mkdir -p "$eds"
cp "$E2E_ROOT/scripts/e2e/devices/base/E2EPlainAdapter.eds" "$eds/E2EPlainAdapter.eds"
sed 's/^\(\s*MajRev = \)2;/\13;/' "$E2E_ROOT/scripts/e2e/devices/base/E2EPlainAdapter.eds" > "$eds/E2EPlainAdapterMajor3.eds"
printf 'This is no device description.\n' > "$eds/E2ENotADescription.eds"
sed "s|@EDS@|$eds|g" "$E2E_ROOT/scripts/e2e/phases/library2/library2.e2e" > "$out/library2.e2e"
cp "$library/edslist.xml" "$out/edslist-before.xml"
ls "$library" > "$out/library-before.txt"
cp "$configuration/protocol configuration.lst" "$out/listing-before.lst"
E2E_NET=1
E2E_NET_OPTIONS=()
# The wizard's file that is no description, and the network's adapter no library file describes.
E2E_MESSAGES=('Error: ^Error during E2ENotADescription\.eds file analyze'
  'Error: ^EDS file not found in base for the device E2E Unknown Adapter')
e2e_play library2 "$out/library2.e2e" /STEP_DEV || failed=1
cp "$configuration/protocol configuration.lst" "$out/listing-after.lst" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/library2/check_library2.py" "$out" "$library" || failed=1
e2e_put_back library2
exit "$failed"
