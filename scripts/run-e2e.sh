#!/usr/bin/env bash
# End-to-end run: installs the already built program (the test build, build-tests, unless a build folder
# is given) into a temporary prefix, gives it a fresh HOME, XDG folders and registry store, and lets the
# program's script player (TARVIC_E2E_SCRIPT) play the phases of scripts/e2e offscreen as a user would;
# each phase checks, with readers of its own, what it left behind. The step logs and the screenshots
# stay in <build>/e2e/<phase> (TARVIC_E2E_ARTIFACTS). Exit 0 when every phase passed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# --lane COPY PHASES: (internal) plays PHASES in a mount namespace of their own where the run's work
# folder is COPY, a copy of it made after the configure phase (see "Two lanes" below).
lane_copy=
if [ "${1:-}" = --lane ]; then
  lane_copy=$2
  lane_phases=$3
  shift 3
fi
build=${1:-$root/build-tests}
build=$(cd "$build" && pwd)
if [ ! -x "$build/bin/tarvic" ]; then
  echo "run-e2e: $build/bin/tarvic is not built (build the tree first)" >&2
  exit 1
fi
artifacts=${TARVIC_E2E_ARTIFACTS:-$build/e2e}
if [ -n "$lane_copy" ]; then
  # The installation stays the run's; everything else under the work folder is the copy's.
  work=$E2E_WORK
  mkdir -p "$lane_copy/prefix"
  mount --bind "$work/prefix" "$lane_copy/prefix"
  mount --rbind "$lane_copy" "$work"
else
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  work=$(mktemp -d "${TMPDIR:-/tmp}/tarvic-e2e.XXXXXX")
  trap 'rm -rf "$work" "$work".lane*' EXIT
fi
t0=$SECONDS

# A fresh user: nothing of the machine's own settings, stores or locks is seen.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$work/run"
export TARVIC_REGISTRY="$work/registry.ini"
if [ -z "$lane_copy" ]; then
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY WAYLAND_DISPLAY TARVIC_SCREENSHOT
  export QT_QPA_PLATFORM=offscreen
  # The sanitizer build reports as the tests do (run-tests.sh sets the same).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:intercept_tls_get_addr=0}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/.ci/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

  # The install step registers the installation in the registry store.
  cmake --install "$build" --prefix "$work/prefix" > "$artifacts/install.log" 2>&1
  # A network detection ends once no station has answered for MAX_TIME_NETWORK_DETECTION (20 s as shipped,
  # which a unit test holds). The run's responders answer at once: its installation waits 6 s, or its ten
  # detections would wait over three minutes on a network that said all it had.
  for file in "$work/prefix/share/tarvic/Device Library/EthernetIPxml"/XML_{UK,FR}/net_tcp.xml; do
    sed -i -E 's/(Key="MAX_TIME_NETWORK_DETECTION" [^>]*Value=")20000"/\16000"/' "$file"
    grep -q 'Key="MAX_TIME_NETWORK_DETECTION" [^>]*Value="6000"' "$file" ||
      { echo "run-e2e: $file: no detection time of 20000 ms to shorten" >&2; exit 1; }
  done
  # The splash is shown at the first start (NoSplashscreen 0 in the stored-data folder's "configpath.ini").
  mkdir -p "$XDG_DATA_HOME/tarvic/Config"
  printf '[SYSTEM]\r\nNoSplashscreen=0\r\n' > "$XDG_DATA_HOME/tarvic/Config/configpath.ini"

fi
export E2E_ROOT="$root" E2E_WORK="$work" E2E_ARTIFACTS="$artifacts"
# How long a start may take before it is ended as hung: room for a machine whose cores the tests share.
export E2E_TIMEOUT=${E2E_TIMEOUT:-240}
# A checker imports the shared readers, and another phase's checker, by module name.
e2e_path="$root/scripts/e2e/shared"
for folder in "$root"/scripts/e2e/phases/*/; do e2e_path+=":${folder%/}"; done
export PYTHONPATH="$e2e_path${PYTHONPATH:+:$PYTHONPATH}"
# The test build records each lookup of the program that finds nothing, over all phases; the keys of
# the installed descriptions among them are compared with the data at the end.
export TARVIC_LOOKUP_LOG="$artifacts/lookups.log"
# The phases, in the order a user goes: each one is a start of the program over what the ones before
# left (scripts/e2e/phases/<name>/run.sh, see scripts/e2e/README.md and shared/lib.sh).
status=0
played=" "
play_phases() {
  local phase
  for phase in "$@"; do
    file="$root/scripts/e2e/phases/$phase/run.sh"
    if [ ! -f "$file" ]; then
      echo "== end-to-end: $phase FAILED (no phase of that name in scripts/e2e/phases)"
      status=1
      continue
    fi
    # What a phase starts from: the configure phase's configuration, and the phases its run.sh names on a
    # line "# needs: PHASE..."; a run that picks it without them says which, and does not play it.
    needs=$(sed -n 's/^# needs: *//p' "$file")
    [ "$phase" = configure ] || needs="configure $needs"
    missing=""
    for need in $needs; do
      case "$played" in *" $need "*) ;; *) missing+=" $need" ;; esac
    done
    if [ -n "$missing" ]; then
      echo "== end-to-end: $phase FAILED (not played: it starts from what the phases$missing leave; pick them before it)"
      status=1
      continue
    fi
    played+="$phase "
    # The splash and its 2 s pause at the starts of the phases whose run.sh says "# splash: shown" (the first
    # start, those that take the first keys of a start, the picture starts); the others start as for a user
    # who turned it off (the "NoSplashscreen" setting).
    if grep -q '^# splash: shown' "$file"; then splash=0; else splash=1; fi
    "$work/prefix/bin/selvanectl" set 11 "$splash" > /dev/null || status=1
    t1=$SECONDS
    # Not in an if: there set -e would be off inside the phase.
    set +e
    # The phases share the run's home (each goes on from the ones before); the home the test command runs
    # under is compared around each one, as scripts/own-home.sh does around a test program.
    [ -z "${TARVIC_STANDIN_HOME:-}" ] || before=$(bash "$root/scripts/home-snapshot.sh" "$TARVIC_STANDIN_HOME")
    # Each phase starts with its own status: an earlier phase's failure is not this one's.
    (set -euo pipefail; status=0; source "$root/scripts/e2e/shared/lib.sh"; source "$file")
    rc=$?
    set -e
    if [ -n "${TARVIC_STANDIN_HOME:-}" ]; then
      changes=$(bash "$root/scripts/home-snapshot.sh" --compare <(printf '%s\n' "$before") \
        <(bash "$root/scripts/home-snapshot.sh" "$TARVIC_STANDIN_HOME") | tr '\n' ' ')
      [ -z "$changes" ] || echo "end-to-end phase $phase: $changes" | tee -a "$TARVIC_STANDIN_HOME.changes"
    fi
    if [ "$rc" -eq 0 ]; then
      echo "== end-to-end: $phase passed ($((SECONDS - t1)) s)"
    else
      echo "== end-to-end: $phase FAILED ($((SECONDS - t1)) s)"
      status=1
    fi
  done
}

# TARVIC_E2E_PHASES picks some of them (the configure phase is what the others start from).
phases=${TARVIC_E2E_PHASES:-configure tour reopen crash debug-sheet online diagnostic host bad-library bad-diagnostic refusals help commands connection manager startup starts act limit library network items keyboard edit generic tools channel chrome diagpages onlinewrite slave editors library2 chassis pubitems modread params defaults french langsave}
if [ -n "$lane_copy" ]; then
  played=" configure "
  # shellcheck disable=SC2086
  play_phases $lane_phases
  exit $status
fi
# Lanes: a run plays one program at a time, so further lanes of phases use the cores the first leaves idle.
# They play, beside the others, phases that start from what configure left and leave nothing changed (the
# phases before "commands", the first that changes the configuration for good, and two that work on copies
# of the saved configuration; the picture starts, which run on copies of the run's home and only look at
# the channel window; act and limit, which put back what they change and read the counts they set from the
# saved channel; diagpages and onlinewrite, which put back the settings files they change): each sees what
# configure left (in a run of one lane those after "commands" see more, and pass either way), in a copy of
# the work folder made after configure and mounted over it in a mount namespace of its own (the
# installation's paths stay the same). The crash phase, with its many starts, has a lane of its own: as
# long as the others together, it would otherwise end the run long after them.
extra_lanes=(" tour reopen debug-sheet online diagnostic host bad-diagnostic refusals help manager startup starts act limit diagpages onlinewrite "
             " crash ")
lane_a=()
lane_of=()
for ((i = 0; i < ${#extra_lanes[@]}; i++)); do lane_of+=(""); done
for phase in $phases; do
  placed=
  for ((i = 0; i < ${#extra_lanes[@]}; i++)); do
    case "${extra_lanes[$i]}" in *" $phase "*) lane_of[$i]+=" $phase"; placed=1 ;; esac
  done
  [ -n "$placed" ] || lane_a+=("$phase")
done
lane_pids=() lane_logs=() lane_names=()
if [ -n "$(printf '%s' "${lane_of[@]}")" ] && [ "${lane_a[0]:-}" = configure ] && [ "$(id -u)" = 0 ] &&
   unshare --mount --propagation private true 2> /dev/null; then
  play_phases configure
  lane_a=("${lane_a[@]:1}")
  for ((i = 0; i < ${#extra_lanes[@]}; i++)); do
    [ -n "${lane_of[$i]}" ] || continue
    if [[ "$played" != *" configure "* ]]; then
      # Each says what it lacks.
      # shellcheck disable=SC2206
      lane_a+=(${lane_of[$i]})
      continue
    fi
    copy="$work.lane$((i + 2))"
    log="$artifacts/lane-$((i + 2)).log"
    mkdir "$copy"
    for f in "$work"/* "$work"/.[!.]*; do
      [ -e "$f" ] && [ "$f" != "$work/prefix" ] && cp -a "$f" "$copy/"
    done
    unshare --mount --propagation private bash "$0" --lane "$copy" "${lane_of[$i]# }" "$build" > "$log" 2>&1 &
    lane_pids+=($!)
    lane_logs+=("$log")
    lane_names+=("${lane_of[$i]# }")
  done
  play_phases "${lane_a[@]}"
else
  # shellcheck disable=SC2086
  play_phases $phases
fi
for ((i = 0; i < ${#lane_pids[@]}; i++)); do
  set +e
  wait "${lane_pids[$i]}"
  rc=$?
  set -e
  echo "== end-to-end: the lane of ${lane_names[$i]}:"
  cat "${lane_logs[$i]}"
  [ "$rc" -eq 0 ] || status=1
done
# Every key of the installed descriptions the program looked for is there, or optional.
t1=$SECONDS
if python3 "$root/scripts/e2e/shared/check_lookups.py" "$TARVIC_LOOKUP_LOG" \
    "$work/prefix/share/tarvic/Device Library/EthernetIPxml/XML_UK" > "$artifacts/lookups.txt" 2>&1; then
  echo "== end-to-end: lookups passed ($((SECONDS - t1)) s)"
else
  sed 's/^/  /' "$artifacts/lookups.txt"
  echo "== end-to-end: lookups FAILED ($((SECONDS - t1)) s)"
  status=1
fi
# The network of the online steps: tarvic and the three responder roles, each in a namespace of its own.
bash "$root/scripts/e2e-netns.sh" --check || status=1
echo "== end-to-end done in $((SECONDS - t0)) s; artifacts in $artifacts"
exit $status
