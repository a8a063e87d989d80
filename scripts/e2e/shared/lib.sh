# Shared by the phases of the end-to-end run (sourced by scripts/run-e2e.sh; each phase script
# scripts/e2e/phases/<name>/run.sh is sourced in a subshell of its own, with these set):
#   E2E_ROOT       the source folder (the program runs from there: scripts name fixtures relatively)
#   E2E_WORK       the run's work folder: home/ (HOME), registry.ini, prefix/ (the installation)
#   E2E_ARTIFACTS  the run's artifacts; a phase keeps its own in E2E_ARTIFACTS/<phase>
# A phase returns non-zero when it failed; the phases after it still run.

# e2e_play PHASE SCRIPT [TARVIC_ARG...]
# Starts the installed tarvic once, playing SCRIPT; step log, screenshots and output in
# $E2E_ARTIFACTS/PHASE. The program's own arguments default to /STEP_DEV.
# With E2E_NET=1 it runs in the end-to-end network (scripts/e2e-netns.sh, options from the
# array E2E_NET_OPTIONS, for instance --module-info FILE --ftp-root DIR).
# Every message the program gives goes to messages.log there, with its level. The array E2E_MESSAGES
# holds the lines this start expects, each "LEVEL: PATTERN" (Error, Warning or Information): each must
# come at its level, and the start fails on an Error or Warning line none of them matches, or when it
# left no message log (shared/check_messages.py). A phase of several starts sets it before each.
# A start whose output tells that the driver's stop ran past its bound fails too.
# A start still running after E2E_TIMEOUT seconds (240) is ended with all it started (e2e_bounded) and
# fails naming the step it hung at.
# E2E_SCREEN=WIDTHxHEIGHT gives the start a screen of that size (the offscreen platform's own is 800x800).
e2e_play() {
  local phase=$1 script=$2 rc
  shift 2
  [ $# -gt 0 ] || set -- /STEP_DEV
  local out="$E2E_ARTIFACTS/$phase"
  mkdir -p "$out"
  rm -f "$out/messages.log"
  local -a screen=()
  if [ -n "${E2E_SCREEN:-}" ]; then
    [[ $E2E_SCREEN =~ ^([0-9]+)x([0-9]+)$ ]] || { echo "run-e2e: $phase: E2E_SCREEN=$E2E_SCREEN is no WIDTHxHEIGHT" >&2; return 1; }
    printf '{"screens": [{"x": 0, "y": 0, "width": %d, "height": %d}]}\n' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" \
      > "$out/screen.json"
    screen=(env "QT_QPA_PLATFORM=offscreen:configfile=$out/screen.json")
  fi
  local -a wrap=()
  if [ "${E2E_NET:-0}" = 1 ]; then
    wrap=(bash "$E2E_ROOT/scripts/e2e-netns.sh" "${E2E_NET_OPTIONS[@]}" --)
  fi
  echo "== end-to-end: $phase (playing ${script#"$E2E_ROOT"/})"
  set +e
  (cd "$E2E_ROOT" && TARVIC_E2E_SCRIPT="$script" TARVIC_E2E_OUT="$out" TARVIC_MESSAGE_LOG="$out/messages.log" \
    e2e_bounded "${E2E_TIMEOUT:-240}" "${wrap[@]}" "${screen[@]}" "$E2E_WORK/prefix/bin/tarvic" "$@" > "$out/tarvic.out" 2>&1)
  rc=$?
  set -e
  grep -v 'does not support' "$out/tarvic.out" | sed 's/^/  /' || true
  if e2e_tracer_only "$rc" "$out/tarvic.out" "PASSED script done"; then
    echo "run-e2e: $phase: LeakSanitizer's tracer failed at the program's exit: no leak check for this start"
    rc=0
  fi
  if [ "$rc" -eq 124 ]; then
    echo "run-e2e: $phase: tarvic still running after ${E2E_TIMEOUT:-240} s, ended with all it started;" \
      "it hung $(e2e_hung_step "$script" "$out/steps.log")" >&2
    return 1
  fi
  if [ "$rc" -ne 0 ]; then
    echo "run-e2e: $phase: tarvic ended with $rc" >&2
    return 1
  fi
  python3 "$E2E_ROOT/scripts/e2e/shared/check_messages.py" "$out" ${E2E_MESSAGES[@]+"${E2E_MESSAGES[@]}"} || return 1
  # The screenshots are the screen's: a size asked for and not given would leave the start measuring at
  # the platform's own, unseen.
  if [ -n "${E2E_SCREEN:-}" ]; then
    python3 - "$phase" "$E2E_SCREEN" "$out"/*.png <<'EOF' || return 1
import os, struct, sys
phase, screen, shots = sys.argv[1], sys.argv[2], [p for p in sys.argv[3:] if os.path.exists(p)]
wrong = []
for path in shots:
    with open(path, "rb") as f:
        size = "%dx%d" % struct.unpack(">II", f.read(24)[16:24])
    if size != screen:
        wrong.append("%s is %s" % (os.path.basename(path), size))
if not shots or wrong:
    print("run-e2e: %s: screenshots not of the screen's %s: %s" % (phase, screen, ", ".join(wrong) or "none taken"),
          file=sys.stderr)
    sys.exit(1)
EOF
  fi
  # The driver's stop that ran past its bound tells only its output, and leaves its scanner thread
  # running: the program still ends well and the message view shows nothing.
  if grep -q 'Interface_Exit, WaitForSingleObject, WAIT_TIMEOUT' "$out/tarvic.out"; then
    echo "run-e2e: $phase: the stack's stop ran past its bound (tarvic.out: Interface_Exit, WaitForSingleObject," \
      "WAIT_TIMEOUT)" >&2
    return 1
  fi
  # The player's "whole" step logs each text it found drawn cut.
  if grep -q '^ *[0-9.]*  cut "' "$out/steps.log" 2>/dev/null; then
    echo "run-e2e: $phase: texts drawn cut (steps.log):" >&2
    grep '^ *[0-9.]*  cut "' "$out/steps.log" | sed 's/^ *[0-9.]*  /  /' >&2
    return 1
  fi
}

# e2e_bounded LIMIT COMMAND...: runs COMMAND in a session of its own and returns its exit code, or 124
# when it still runs after LIMIT seconds. Then it is ended with everything it started, wherever that runs
# (the end-to-end network's roles, a program that left its process group): SIGTERM to its session and
# process tree, SIGKILL after E2E_KILL_GRACE seconds (default 10) to whatever is left. `timeout` alone
# waits for ever on a program that catches SIGTERM and hangs, and on unshare, which ignores it.
e2e_bounded() {
  local limit=$1 pid timer ended rc
  shift
  setsid -w "$@" &
  pid=$!
  sleep "$limit" &
  timer=$!
  wait -n -p ended "$pid" "$timer"
  rc=$?
  if [ "$ended" = "$pid" ]; then
    kill "$timer" 2>/dev/null
    wait "$timer" 2>/dev/null
    return "$rc"
  fi
  e2e_end_tree "$pid" "${E2E_KILL_GRACE:-10}"
  wait "$pid" 2>/dev/null
  return 124
}

# e2e_end_tree PID GRACE: SIGTERM to PID, to its descendants and to every process of its session, then
# SIGKILL to those and to any they started since, after GRACE seconds. A process whose parent ended is
# still found by its session.
e2e_end_tree() {
  local top=$1 grace=$2 n
  local -a victims
  mapfile -t victims < <(e2e_tree "$top")
  [ ${#victims[@]} -gt 0 ] || return 0
  kill -TERM "${victims[@]}" 2>/dev/null
  for ((n = 0; n < grace * 10; n++)); do
    e2e_running "${victims[@]}" || break
    sleep 0.1
  done
  mapfile -t -O ${#victims[@]} victims < <(e2e_tree "$top")
  kill -KILL "${victims[@]}" 2>/dev/null
  # Gone before the caller goes on (a zombie nobody reaps is gone too).
  for ((n = 0; n < 50; n++)); do
    e2e_running "${victims[@]}" || break
    sleep 0.1
  done
  return 0
}

# e2e_tree PID: PID, its descendants and the processes of its session.
e2e_tree() {
  ps -e -o pid=,ppid=,sid= | awk -v top="$1" '
    { parent[$1] = $2; session[$1] = $3 }
    END {
      for (p in parent) {
        q = p
        for (depth = 0; depth < 64 && q != top && q > 1; depth++) q = parent[q]
        if (q == top || session[p] == top) print p
      }
    }'
}

# e2e_running PID...: true while one of them runs (a zombie does not).
e2e_running() {
  ps -o stat= -p "$(IFS=,; echo "$*")" 2>/dev/null | grep -qv '^Z'
}

# e2e_hung_step SCRIPT STEPLOG: where a start that was ended had stopped, from its step log: the step after
# the last one done, with it.
e2e_hung_step() {
  python3 - "$1" "$2" <<'PY'
import re, sys
script, log = sys.argv[1], sys.argv[2]
try:
    lines = open(log, encoding="utf-8", errors="replace").read().splitlines()
except OSError:
    print("before its script started (no step log)")
    sys.exit()
# Each line: the time since the start, then "line N: STEP  ok (...)" for a step done.
done = [m.group(0) for m in (re.search(r"line \d+: .*(?=  ok \()", l) for l in lines) if m]
last = int(re.match(r"line (\d+):", done[-1]).group(1)) if done else 0
steps = [(n, l.strip()) for n, l in enumerate(open(script, encoding="utf-8", errors="replace").read().splitlines(), 1)
         if n > last and l.strip() and not l.strip().startswith("#")]
at = "at line %d: %s" % steps[0] if steps else "after its last step"
print(at + ("; the last step done: " + done[-1] if done else "; no step done"))
PY
}

# e2e_tracer_only RC OUTPUT [MARK]: true when a start that ended with RC failed only because LeakSanitizer's
# own tracer crashed at its exit (run-e2e.sh's ASAN_OPTIONS turn the known cause off): OUTPUT holds no
# sanitizer report and, with MARK, a line matching MARK that says the start did its work. No leak check ran
# then, which is no fault of the program: the caller says so and does not fail.
e2e_tracer_only() {
  [ "$1" -eq 1 ] && grep -q "LeakSanitizer has encountered a fatal error" "$2" &&
    ! grep -q "ERROR: LeakSanitizer: detected memory leaks\|ERROR: AddressSanitizer\|runtime error" "$2" &&
    { [ -z "${3:-}" ] || grep -q "$3" "$2"; }
}

# e2e_saved_folder: the folder of the one saved CNFMAST.001 under the run's HOME (the E2E channel).
e2e_saved_folder() {
  local found
  found=$(find "$E2E_WORK/home" -name CNFMAST.001 -printf '%h\n')
  [ "$(printf '%s\n' "$found" | grep -c .)" = 1 ] || { echo "run-e2e: not one saved CNFMAST.001" >&2; return 1; }
  printf '%s\n' "$found"
}

# e2e_expert_mode SETTINGS
# Turns the advanced mode on in a configuration's settings file (configuration.ini), as the program
# keeps it, for the next start.
e2e_expert_mode() {
  python3 - "$1" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
text, n = re.subn(r"(?m)^Expert_mode=.*$", "Expert_mode=1", text)
if n == 0:
    text = re.sub(r"(?m)^\[General_parameters\]\r?$", lambda m: m.group(0) + "\nExpert_mode=1", text, count=1)
open(path, "w", encoding="latin-1").write(text)
PY
}

# e2e_keep PHASE
# Keeps the saved E2E configuration and the device library folder in one archive, for a phase that
# changes them; sets configuration and library to their folders. Fails when there is no library.
# e2e_put_back PHASE puts both back whole, as they were kept.
e2e_keep() {
  configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
  library=$(find "$E2E_WORK/home" -name edslist.xml -printf '%h\n' -quit)
  if [ -z "$library" ]; then
    echo "run-e2e: $1: no library catalogue" >&2
    return 1
  fi
  tar -C / -cf "$E2E_WORK/$1-kept.tar" "${configuration#/}" "${library#/}"
}
e2e_put_back() {
  rm -rf "$configuration" "$library"
  tar -C / -xf "$E2E_WORK/$1-kept.tar"
  rm -f "$E2E_WORK/$1-kept.tar"
}

# e2e_fresh_folder PATH: an empty folder at PATH (what an earlier run left there removed).
e2e_fresh_folder() {
  rm -rf "$1"
  mkdir -p "$1"
}

# e2e_with_lists SCRIPT OUT ONLINE CONNECTIONS CONFIG ONLINE_SHOT CONFIG_SHOT [SED_ARG...]
# Writes SCRIPT to OUT, edited by the SED_ARGs (a phase's own @NAME@ values), with the analog adapter's
# list steps (shared/analog-lists.e2e, its comments left out) in place of its line "@LISTS@": the page ONLINE, the tab
# CONNECTIONS and the connection's item CONFIG as the start's language names them, the screenshots
# named ONLINE_SHOT-... and CONFIG_SHOT-....
e2e_with_lists() {
  local script=$1 out=$2 lists="$2.lists"
  sed -e '/^#/d' -e "s|@ONLINE@|$3|g" -e "s|@CONNECTIONS@|$4|g" -e "s|@CONFIG@|$5|g" -e "s|@ONLINE_SHOT@|$6|g" \
    -e "s|@CONFIG_SHOT@|$7|g" "$E2E_ROOT/scripts/e2e/shared/analog-lists.e2e" > "$lists"
  shift 7
  sed "$@" -e "/^@LISTS@\$/{r $lists" -e "d}" "$script" > "$out"
  rm -f "$lists"
}

# e2e_list_shots ONLINE_SHOT CONFIG_SHOT: the screenshots analog-lists.e2e takes, one a line, each of
# which check_names.py reads the lists at.
e2e_list_shots() {
  local list step
  for list in "$1" "$2"; do
    for step in open escape return keys click output edit; do
      echo "$list-$step"
    done
  done
}
