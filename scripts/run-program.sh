#!/usr/bin/env bash
# Installs what is needed, builds a release, installs it under ./install and starts the program.
# Without arguments it starts "tarvic /STEP_DEV". Without a display (neither DISPLAY nor
# WAYLAND_DISPLAY) the program runs offscreen with TARVIC_SCREENSHOT=1: it saves its main window
# as a PNG under $XDG_STATE_HOME/tarvic, prints the file's path as the last line and ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build-release"
prefix="$root/install"
# A tree configured earlier with another compiler is configured afresh: CMake keeps a cache's compiler.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# eds-tool's code is optimised by a profile of its own calls, recorded first in build-profile.
# Without one (a step failed) it is built as before, only slower.
if ! profile=$(bash "$root/scripts/profile-eds-tool.sh" "$root/build-profile"); then
  echo "run-program.sh: no profile of eds-tool's calls was recorded; it is built without one." >&2
  profile=
fi
source "$root/scripts/release-cmake-args.sh"
cmake -S "$root" -B "$build" "${release_cmake_args[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DTARVIC_EDS_TOOL_PROFILE="$profile"
cmake --build "$build" -j "$(nproc)"
cmake --install "$build"
if [ ! -x "$prefix/bin/tarvic" ]; then
  echo "The program Tarvic was not installed under $prefix." >&2
  exit 1
fi
if [ "$#" -eq 0 ]; then
  set -- /STEP_DEV
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
  export TARVIC_SCREENSHOT=1
fi
exec "$prefix/bin/tarvic" "$@"
