#!/usr/bin/env bash
# End-to-end run: installs the already built program (the test build, build-tests, unless a build folder
# is given) into a temporary prefix, gives it a fresh HOME, XDG folders and registry store, and lets the
# program's script player (TARVIC_E2E_SCRIPT) play scripts/e2e/steps.e2e offscreen as a user would.
# scripts/e2e/check.py then checks, with its own readers, what the run left behind. The step log and the
# screenshots stay in <build>/e2e (TARVIC_E2E_ARTIFACTS). Exit 0 when both passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tests}
build=$(cd "$build" && pwd)
if [ ! -x "$build/bin/tarvic" ]; then
  echo "run-e2e: $build/bin/tarvic is not built (build the tree first)" >&2
  exit 1
fi
artifacts=${TARVIC_E2E_ARTIFACTS:-$build/e2e}
rm -rf "$artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvic-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
t0=$SECONDS

# A fresh user: nothing of the machine's own settings, stores or locks is seen.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$work/run"
export TARVIC_REGISTRY="$work/registry.ini"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY TARVIC_SCREENSHOT
export QT_QPA_PLATFORM=offscreen
# The sanitizer build reports as the tests do (run-tests.sh sets the same).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/.ci/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The install step registers the installation in the registry store.
cmake --install "$build" --prefix "$work/prefix" > "$artifacts/install.log" 2>&1
# The splash is shown (NoSplashscreen 0 in the stored-data folder's "configpath.ini").
mkdir -p "$XDG_DATA_HOME/tarvic/Config"
printf '[SYSTEM]\r\nNoSplashscreen=0\r\n' > "$XDG_DATA_HOME/tarvic/Config/configpath.ini"

echo "== end-to-end: playing scripts/e2e/steps.e2e"
set +e
# From the source folder: the script names the fixture folder as scripts/e2e/eds.
(cd "$root" && TARVIC_E2E_SCRIPT="$root/scripts/e2e/steps.e2e" TARVIC_E2E_OUT="$artifacts" \
  timeout 100 "$work/prefix/bin/tarvic" /STEP_DEV > "$artifacts/tarvic.out" 2>&1)
rc=$?
set -e
grep -v 'does not support' "$artifacts/tarvic.out" | sed 's/^/  /' || true
status=0
if [ "$rc" -ne 0 ]; then
  echo "run-e2e: tarvic ended with $rc (124: still running after 100 s)" >&2
  status=1
fi
# The run's device descriptions import into a library of their own (the wizard's run will use them).
"$work/prefix/bin/eds-tool" --import "$work/eds-library" "$root"/scripts/e2e/eds/*.eds > "$artifacts/eds-import.log" 2>&1 ||
  { echo "run-e2e: eds-tool --import failed" >&2; status=1; }
python3 "$root/scripts/e2e/check.py" "$work" "$artifacts" || status=1
# The network of the online steps: tarvic and the three responder roles, each in a namespace of its own.
bash "$root/scripts/e2e-netns.sh" --check || status=1
echo "== end-to-end done in $((SECONDS - t0)) s; artifacts in $artifacts"
exit $status
