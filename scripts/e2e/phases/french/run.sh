# The French interface: the language set to French in the registry store, the tour's windows opened one
# after the other over what configure saved, in the end-to-end network (the online pages, the network
# detection, Online Action, the Diagnostic page), each of a connection's items after a save in the advanced
# mode, an item's sheets, the add wizard's result page with the box of another file version (beside a file
# that is no EDS and one with no device class) and again with two new descriptions, and the library's
# Sort dialog, each read whole; after the save, a device whose parameters are named alike in their
# middle, at their end and inside one word, with a long group title, numbers of seven characters and
# outputs' fallback values whose names differ only where the other outputs' differ too (devices/analog),
# added to the library and inserted, its two parameter lists read and measured at opening, after F2 then
# Escape, after F2 then Return unchanged, after keys, after clicks and after an edit (never saved;
# shared/analog-lists.e2e), on the platform's 800x800 screen, then in a start each on screens of 1024x768
# and 1600x1000 (french-sized.e2e, read by check_french.py too); then
# the debug sheet in a start of its own; check_french.py fails on every English text they showed and every English line of the
# listing the French save wrote (names of the devices' descriptions, product and protocol names kept), and
# check_names.py when two of the device's rows' names read the same. The language is put back after,
# whatever happened; nothing saved may change. It runs last: the phases before it play in English.
# splash: shown
# needs:
failed=0
saved=$(e2e_saved_folder)
out="$E2E_ARTIFACTS/french"
before="$E2E_WORK/french-before"
rm -rf "$before"
mkdir -p "$out" "$before"
cp -p "$saved"/CNF* "$saved/Dravo.BIN" "$before/"
# The advanced mode on (the channel's EtherNet/IP tab), whatever the phases before left; the settings
# are put back after.
settings="$E2E_WORK/home/.local/share/tarvic/Config/E2E/configuration.ini"
cp -p "$settings" "$E2E_WORK/french-settings.ini"
e2e_expert_mode "$settings" || failed=1
selvanectl=("$E2E_WORK/prefix/bin/selvanectl" register --prefix "$E2E_WORK/prefix" --language)
"${selvanectl[@]}" FRA > "$out/register.log" 2>&1 || { echo "run-e2e: french: the language could not be set" >&2; exit 1; }
# The scanner responder answers the Diagnostic with the saved image's module information, every
# connection exchanging its data (as in the diagnostic phase).
info="$E2E_WORK/french-module-info"
python3 "$E2E_ROOT/scripts/e2e/shared/diagnostic.py" module-info "$saved/Dravo.BIN" "$info" || failed=1
records="$E2E_WORK/french-records"
mkdir -p "$records"
zeros=$(printf '00%.0s' $(seq 150))
for n in $(seq 0 128); do
  printf '%s\n' "$zeros" > "$records/cnx-$n"
done
E2E_NET=1
E2E_NET_OPTIONS=(--module-info "$info" --diag-dir "$records")
# The tour saves (the listing): the detection's unknown adapter is the one error it reports there; the
# wizard's folder gives two more, its files that are not added.
E2E_MESSAGES=("Error: ^Fichier EDS introuvable dans la base pour l'équipement E2E Unknown Adapter Version 02\\.07$"
  "Error: ^Erreur pendant l'analyse du fichier E2ENoClassAdapter\\.eds\\. Cet EDS n'a ni la classe d'équipement EtherNet/IP ni de section modulaire\\."
  "Error: ^Erreur pendant l'analyse du fichier NotesCablage\\.eds\\. Cet EDS n'a ni la classe d'équipement EtherNet/IP ni de section modulaire\\.")
# The add wizard's folder: the plain adapter's description with file revision 1.1 (the wizard asks
# about it). The wizard is cancelled, but Next stores the insertion options in the library folder, and
# the last steps add devices/analog: the library is kept and put back.
eds="$E2E_WORK/french-eds"
e2e_fresh_folder "$eds"
sed 's/^\(\s*Revision = \)1\.0;/\11.1;/' "$E2E_ROOT/scripts/e2e/devices/base/E2EPlainAdapter.eds" \
  > "$eds/E2EPlainAdapterRevision.eds"
# Beside it, a file that is no EDS and the plain adapter's description without its device class (a
# product code of its own): neither is added, each row says why.
printf 'Notes de câblage de la ligne 3, gardées avec les descriptions.\n' > "$eds/NotesCablage.eds"
sed -E -e '/^\s*\[Device Classification\]/,/^\s*Class1 = /d' -e 's/^(\s*ProdCode = )1001;/\13101;/' \
  "$E2E_ROOT/scripts/e2e/devices/base/E2EPlainAdapter.eds" > "$eds/E2ENoClassAdapter.eds"
# Its second folder: two descriptions no phase puts in the library (the plain adapter's with product
# codes and names of their own), each added with the short status.
neweds="$E2E_WORK/french-new-eds"
e2e_fresh_folder "$neweds"
for n in 1 2; do
  sed -E -e "s/^(\s*ProdCode = )1001;/\1300$n;/" -e "s/^(\s*ProdName = )\"Tarvic Test Adapter\";/\1\"E2E New Adapter $n\";/" \
    "$E2E_ROOT/scripts/e2e/devices/base/E2EPlainAdapter.eds" > "$neweds/E2ENewAdapter$n.eds"
done
lists=("Paramètres en ligne" Connexions "Paramètres de configuration" 28-analog-online 29-analog-config)
e2e_with_lists "$E2E_ROOT/scripts/e2e/phases/french/french.e2e" "$out/french.e2e" "${lists[@]}" \
  -e "s|@EDS@|$eds|g" -e "s|@NEW@|$neweds|g"
library=$(find "$E2E_WORK/home" -name edslist.xml -printf '%h\n' -quit)
[ -n "$library" ] || { echo "run-e2e: french: no library catalogue" >&2; exit 1; }
tar -C / -cf "$E2E_WORK/french-library.tar" "${library#/}"
E2E_TIMEOUT=480 e2e_play french "$out/french.e2e" /STEP_DEV || failed=1
# The analog adapter's lists again on two other screens, a start each, before the library is put back
# (nothing saved, offline).
e2e_with_lists "$E2E_ROOT/scripts/e2e/phases/french/french-sized.e2e" "$out/french-sized.e2e" "${lists[@]}"
E2E_NET=0
E2E_MESSAGES=()
for screen in 1024x768 1600x1000; do
  E2E_SCREEN=$screen e2e_play "french-$screen" "$out/french-sized.e2e" /STEP_DEV || failed=1
done
rm -rf "$library"
tar -C / -xf "$E2E_WORK/french-library.tar" && rm -f "$E2E_WORK/french-library.tar"
# The debug sheet: a start of its own, Left Ctrl held.
e2e_play french-debug "$E2E_ROOT/scripts/e2e/phases/french/french-debug.e2e" /STEP_DEV || failed=1
"${selvanectl[@]}" ENG >> "$out/register.log" 2>&1 || { echo "run-e2e: french: the language was not put back" >&2; failed=1; }
cp -p "$E2E_WORK/french-settings.ini" "$settings"
# The listing the French save wrote, read line by line with the windows' texts.
listing="$saved/protocol configuration.lst"
cp -p "$listing" "$out/" || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/french/check_french.py" --listing "$listing" "$out/steps.log" \
  "$E2E_ROOT/scripts/e2e/devices" "$neweds" \
  | tee "$out/english.txt" | sed 's/^/  /' || failed=1
[ "${PIPESTATUS[0]}" -eq 0 ] || failed=1
mapfile -t shots < <(e2e_list_shots 28-analog-online 29-analog-config)
for log in french french-1024x768 french-1600x1000; do
  if [ "$log" != french ]; then
    python3 "$E2E_ROOT/scripts/e2e/phases/french/check_french.py" "$E2E_ARTIFACTS/$log/steps.log" \
      "$E2E_ROOT/scripts/e2e/devices" | sed "s/^/  $log: /" || failed=1
  fi
  python3 "$E2E_ROOT/scripts/e2e/shared/check_names.py" "$E2E_ARTIFACTS/$log/steps.log" \
    "$E2E_ROOT/scripts/e2e/devices/analog/E2EAnalogAdapter.eds" "${shots[@]}" | sed "s/^/  $log: /" || failed=1
done
for file in "$before"/*; do
  cmp -s "$file" "$saved/$(basename "$file")" || { echo "run-e2e: french: the French tour changed the saved $(basename "$file")" >&2; failed=1; }
done
exit "$failed"
