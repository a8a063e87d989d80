# The tour: every menu command, every context menu and every tab of the sheet of each kind of node, as a
# new user would try them, over what configure saved, in the end-to-end network (online pages and the
# network detection); last, saved in the advanced mode, a connection's General and Connection Information
# items and the add wizard's result list, with two new descriptions, then with a file that is no EDS, one
# with no device class and one that replaces the library's (another file revision); then a device whose
# parameters are named alike in their middle, at their end and inside one word, with a long group title,
# numbers of seven characters, outputs' fallback values whose names differ only where the other
# outputs' differ too (idle and faulted, in English and in the maker's French) and four thresholds whose
# names share a long start and a long end (devices/analog), added to
# the library and inserted, its Online
# Parameters and Configuration Setting lists read and measured at opening, after F2 then Escape, after F2
# then Return unchanged, after keys, after a click and after an edit (never saved; shared/analog-lists.e2e),
# on the platform's 800x800 screen (there last with the connection page's divider dragged fully towards
# the list), then in a start each on screens of 1024x768 and 1600x1000 (tour-sized.e2e). Each window's screenshot stays in <build>/e2e/tour (tour-WIDTHxHEIGHT for the other
# screens); tour.py reads the step log: which commands were greyed in which state, and those greyed in
# every state with the rule that greys them; check_names.py fails when two of the device's rows' names
# read the same, at any size. Nothing saved may change: the block files and the image are the same bytes
# after the save in the advanced mode.
# needs:
failed=0
saved=$(e2e_saved_folder)
out="$E2E_ARTIFACTS/tour"
before="$E2E_WORK/tour-before"
rm -rf "$before"
mkdir -p "$out" "$before"
cp -p "$saved"/CNF* "$saved/Dravo.BIN" "$before/"
E2E_NET=1
E2E_NET_OPTIONS=()
E2E_MESSAGES=('Error: ^EDS file not found in base for the device E2E Unknown Adapter Version 02\.07$'
  'Warning: ^Informations read from the device: product code 1001, device type 12, vendor ID 47\. Expected informations: product code 1025, device type 12, vendor ID 243\.$'
  'Information: ^Network detection finished\.$'
  'Error: ^Error during E2ENoClassAdapter\.eds file analyze\. This EDS has neither the EtherNet/IP device class nor modular section\.'
  'Error: ^Error during WiringNotes\.eds file analyze\. This EDS has neither the EtherNet/IP device class nor modular section\.')
# Its last steps save in the advanced mode, take the add wizard to its result page and add a description
# to the library: the configuration and the library are put back after.
e2e_keep tour || exit 1
# The wizard's folder of statuses: a file that is no EDS, the plain adapter's description without its
# device class (a product code of its own) and with file revision 1.1 (it replaces the library's).
eds="$E2E_WORK/tour-eds"
e2e_fresh_folder "$eds"
plain="$E2E_ROOT/scripts/e2e/devices/base/E2EPlainAdapter.eds"
printf 'Wiring notes of line 3, kept beside the descriptions.\n' > "$eds/WiringNotes.eds"
sed -E -e '/^\s*\[Device Classification\]/,/^\s*Class1 = /d' -e 's/^(\s*ProdCode = )1001;/\13101;/' "$plain" \
  > "$eds/E2ENoClassAdapter.eds"
sed 's/^\(\s*Revision = \)1\.0;/\11.1;/' "$plain" > "$eds/E2EPlainAdapterRevision.eds"
lists=("Online Parameters" Connections "Configuration Setting" 42-analog-online 43-analog-config)
e2e_with_lists "$E2E_ROOT/scripts/e2e/phases/tour/tour.e2e" "$out/tour.e2e" "${lists[@]}" -e "s|@EDS@|$eds|g"
E2E_TIMEOUT=420 e2e_play tour "$out/tour.e2e" /STEP_DEV || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/tour/tour.py" "$out/steps.log" | tee "$out/greyed.txt" | sed 's/^/  /' || failed=1
[ "${PIPESTATUS[0]}" -eq 0 ] || failed=1
# The analog adapter's lists again on two other screens, a start each, its description still in the
# library (nothing saved, offline).
e2e_with_lists "$E2E_ROOT/scripts/e2e/phases/tour/tour-sized.e2e" "$out/tour-sized.e2e" "${lists[@]}"
E2E_NET=0
E2E_MESSAGES=()
for screen in 1024x768 1600x1000; do
  E2E_SCREEN=$screen e2e_play "tour-$screen" "$out/tour-sized.e2e" /STEP_DEV || failed=1
done
mapfile -t shots < <(e2e_list_shots 42-analog-online 43-analog-config)
for log in tour tour-1024x768 tour-1600x1000; do
  # At 800x800 the list is read once more with the connection page's divider dragged fully right.
  divider=()
  [ "$log" != tour ] || divider=(43-analog-config-divider)
  python3 "$E2E_ROOT/scripts/e2e/shared/check_names.py" "$E2E_ARTIFACTS/$log/steps.log" \
    "$E2E_ROOT/scripts/e2e/devices/analog/E2EAnalogAdapter.eds" "${shots[@]}" "${divider[@]}" |
    sed "s/^/  $log: /" || failed=1
done
for file in "$before"/*; do
  cmp -s "$file" "$saved/$(basename "$file")" || { echo "run-e2e: tour: the tour changed the saved $(basename "$file")" >&2; failed=1; }
done
e2e_put_back tour
exit "$failed"
