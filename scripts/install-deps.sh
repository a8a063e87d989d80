#!/usr/bin/env bash
# Installs (as root, or through sudo) the Debian packages of packages.txt that are missing: what building
# and running the program needs. With --tests also those of packages-test.txt and the npm client
# st-ethernet-ip, an independent EtherNet/IP peer for the stack's tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/packages.txt")
[ "${1:-}" = --tests ] && lists+=("$here/packages-test.txt")
mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # tshark asks whether non-root users may capture; the default answer is fine.
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "${1:-}" = --tests ] || exit 0

# The npm client goes into its own folder outside the repository (the tests look there, or in
# $TARVIC_NPM_PREFIX).
npm_prefix=${TARVIC_NPM_PREFIX:-/opt/tarvic-test-npm}
if [ ! -f "$npm_prefix/node_modules/st-ethernet-ip/package.json" ]; then
  # Debian's npm only where no npm came with the machine's Node.js (the two conflict).
  if ! command -v npm >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
  fi
  mkdir -p "$npm_prefix"
  npm install --prefix "$npm_prefix" --no-audit --no-fund --no-save st-ethernet-ip@2.7.5
fi
