#!/usr/bin/env bash
# Installs what is needed, builds a release, installs it under ./install and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build-release"
prefix="$root/install"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_TESTING=OFF
cmake --build "$build" -j "$(nproc)"
cmake --install "$build"
if [ -x "$prefix/bin/tarvic" ]; then
  exec "$prefix/bin/tarvic" "$@"
fi
echo "The program Tarvic is not built yet. Installed so far under $prefix:"
(cd "$prefix" && find . -type f | sort)
