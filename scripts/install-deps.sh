#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt (as root), skipping those already there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # tshark asks whether non-root users may capture; the default answer is fine.
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm client st-ethernet-ip, an independent EtherNet/IP peer for the stack's tests,
# goes into its own folder outside the repository (the tests look there, or in
# $TARVIC_NPM_PREFIX).
npm_prefix=${TARVIC_NPM_PREFIX:-/opt/tarvic-test-npm}
if [ ! -f "$npm_prefix/node_modules/st-ethernet-ip/package.json" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
  fi
  mkdir -p "$npm_prefix"
  npm install --prefix "$npm_prefix" --no-audit --no-fund --no-save st-ethernet-ip@2.7.5
fi
