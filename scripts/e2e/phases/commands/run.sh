# The tree commands a user reaches from the menus, carried out on the saved E2E configuration
# (commands.e2e): the channel tree's labels, a device's Duplicate (saved with the name it proposed),
# the library's Insert in Configuration, an empty slot's Add Module, the library's Delete of an entry
# and the display options. Runs after the others that read the labels: it changes the configuration
# and the library.
# needs:
failed=0
out="$E2E_ARTIFACTS/commands"
mkdir -p "$out"
catalogue=$(find "$E2E_WORK/home" -name edslist.xml -print -quit)
if [ -z "$catalogue" ] || ! grep -q "E2E Modular Adapter" "$catalogue"; then
  echo "run-e2e: commands: no library catalogue naming the modular adapter" >&2
  exit 1
fi
E2E_MESSAGES=('Information: ^Removing file\(s\) complete$' 'Information: ^Configuration saved\.$')
e2e_play commands "$E2E_ROOT/scripts/e2e/phases/commands/commands.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$out/steps.log" || { echo "commands: the script did not pass"; failed=1; }
if grep -q "already exists for another device" "$out/steps.log"; then
  echo "commands: the name proposed for the duplicate was refused by its own sheet"
  failed=1
fi
saved=$(e2e_saved_folder) || failed=1
if [ -n "${saved:-}" ] && ! grep -rqsw --include='*.lst' "DEVICE_A" "$saved"; then
  echo "commands: no listing of the saved configuration names the duplicated device \"DEVICE_A\""
  failed=1
fi
# Relabelled by catalogue number through Devices > Options, the library lists its entries in that order
# (the dump of what is shown, at the end of the script).
if ! grep -qF '"EtherNet/IP Devices" "E2E-ADAPTER" "E2E-RACK-ADAPTER"' "$out/steps.log"; then
  echo "commands: the library does not list its devices by catalogue number, sorted"
  failed=1
fi
if grep -q "E2E Modular Adapter" "$catalogue"; then
  echo "commands: the library's catalogue still holds the deleted entry"
  failed=1
fi
exit "$failed"
