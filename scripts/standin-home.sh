#!/usr/bin/env bash
# Makes the home of a user who has used the program, for the test command to run under:
#   standin-home.sh BUILD_DIR DIR
# BUILD_DIR is installed into DIR/install, whose install step registers it in that user's registry store;
# then the installed program is started once as scripts/run-program.sh starts it without a display
# (/STEP_DEV, offscreen, TARVIC_SCREENSHOT=1): the store, the window layout, the configuration "config01",
# the logs and the screenshot are what the program itself leaves. The device library in the stored-data
# folder is filled by the installed eds-tool with the installed descriptions (the program seeds it so
# once a channel loads the plug-in). DIR/home is the HOME, DIR/run the XDG_RUNTIME_DIR; the other XDG
# variables are unset, as for most users. The test command snapshots DIR (scripts/home-snapshot.sh).
set -euo pipefail
build=$(cd "$1" && pwd)
dir=$2
rm -rf "$dir"
mkdir -p "$dir/home" "$dir/run"
dir=$(cd "$dir" && pwd)
chmod 700 "$dir/run"
export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME TARVIC_REGISTRY TARVIC_SKIP_REGISTER DESTDIR
unset DISPLAY WAYLAND_DISPLAY TARVIC_E2E_SCRIPT TARVIC_LOOKUP_LOG
cmake --install "$build" --prefix "$dir/install"
QT_QPA_PLATFORM=offscreen TARVIC_SCREENSHOT=1 timeout 120 "$dir/install/bin/tarvic" /STEP_DEV
"$dir/install/bin/eds-tool" --import "$HOME/.local/share/tarvic/Device Library/ETHERNET_IP_EDS" \
  "$dir/install/share/tarvic/eds/"*.[eE][dD][sS]
# What a used home must hold, or the check that nothing touches it proves little.
for f in .config/tarvic/registry.ini .config/tarvic/layout.ini .local/share/tarvic/Config/config01 \
         ".local/share/tarvic/Device Library/ETHERNET_IP_EDS/edslist.xml"; do
  [ -e "$HOME/$f" ] || { echo "standin-home.sh: the program left no $f" >&2; exit 1; }
done
grep -q '"HelpPath"=' "$HOME/.config/tarvic/registry.ini" ||
  { echo "standin-home.sh: the install step registered no HelpPath" >&2; exit 1; }
