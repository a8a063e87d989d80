# A modular device's chassis as a user edits it, on the saved E2E configuration (chassis.e2e): the
# rack-optimised adapter and its modules added to the library and to the channel, the chassis page's
# drag, insert, moves, removal and chassis choice, a module's slot changed on its General page and a
# module added into an empty slot from the channel tree; the adapters of devices/size (Size, whose chassis
# size the device keeps, and Flex) with a module two slots wide. check_chassis.py reads the saved block
# files, image, listing, item files and XSY export. The devices stay (named Opt, Size and Flex). A second start
# (chassis-online.e2e) reopens the saved chassis and, online, resets a module of the modular adapter,
# reads and writes the Size adapter's chassis size (its Chassis page, then Port Configuration after Read
# Network) and reads the Flex adapter's module status: check_chassis.py reads the modular and the sized
# responders' records (e2e-netns.sh --record ... --sized). Offline it asks a generic device for a
# connection, then changes the module's type, which deletes the channel's files: the saved
# configuration is put back afterwards.
# For these starts the installed catalogue names a tool (tool.py of this folder, started from the
# configuration tree by its name on the PATH: the catalogue keeps 29 characters of a command); the
# catalogue is put back at the end.
# needs:
failed=0
catalogue="$E2E_WORK/prefix/share/tarvic/EIP_Consoleinfo.xml"
cp "$catalogue" "$E2E_WORK/chassis-catalogue.xml" || failed=1
mkdir -p "$E2E_WORK/tool-bin"
{ echo '#!/usr/bin/env python3'; cat "$E2E_ROOT/scripts/e2e/phases/chassis/tool.py"; } > "$E2E_WORK/tool-bin/e2e-tool"
chmod +x "$E2E_WORK/tool-bin/e2e-tool"
export PATH="$E2E_WORK/tool-bin:$PATH"
sed -i 's|<NODE_TOOLS/>|<NODE_TOOLS><TOOL name="E2E Tool" comment="Records how it was started" execute="e2e-tool x"/></NODE_TOOLS>|' \
  "$catalogue" || failed=1
rm -f "$E2E_WORK/tool-ran.txt"
E2E_MESSAGES=('Information: ^Configuration saved\.$')
e2e_play chassis "$E2E_ROOT/scripts/e2e/phases/chassis/chassis.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/chassis/steps.log" || { echo "chassis: the script did not pass"; failed=1; }
# The tool ran once, with its argument, in the folder the program runs in.
[ "$(cat "$E2E_WORK/tool-ran.txt" 2>/dev/null)" = "args=x cwd=$E2E_ROOT" ] ||
  { echo "chassis: the tool did not run once as named: $(cat "$E2E_WORK/tool-ran.txt" 2>/dev/null)"; failed=1; }
saved=$(e2e_saved_folder) || failed=1
[ -z "${saved:-}" ] || PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/chassis/check_chassis.py" "$saved" \
  || failed=1
[ -z "${saved:-}" ] || { rm -rf "$E2E_WORK/chassis-saved" && cp -a "$saved" "$E2E_WORK/chassis-saved"; } || failed=1
record="$E2E_WORK/chassis-received"
rm -rf "$record"
mkdir -p "$record"
E2E_NET=1
E2E_NET_OPTIONS=(--record "$record" --sized)
E2E_MESSAGES=('Error: ^EDS file not found in base for the device E2E Unknown Adapter Version 02\.07$')
e2e_play chassis-online "$E2E_ROOT/scripts/e2e/phases/chassis/chassis-online.e2e" /STEP_DEV || failed=1
grep -q "PASSED script done" "$E2E_ARTIFACTS/chassis-online/steps.log" || { echo "chassis: the online script did not pass"; failed=1; }
cp "$record"/*.txt "$E2E_ARTIFACTS/chassis-online/" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/chassis/check_chassis.py" --reset "$record/modular.txt" || failed=1
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/chassis/check_chassis.py" --size "$record/sized.txt" || failed=1
# The type change took the channel's block files; the saved configuration comes back as it was.
if [ -n "${saved:-}" ]; then
  [ ! -e "$saved/CNFMAST.001" ] || { echo "chassis: the module's type changed but its channel's files stayed"; failed=1; }
  rm -rf "$saved" && cp -a "$E2E_WORK/chassis-saved" "$saved" || failed=1
fi
cp "$E2E_WORK/chassis-catalogue.xml" "$catalogue" || failed=1
exit "$failed"
