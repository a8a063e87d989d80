# Starts that end at once neither crash nor hang: the end of a start must wait for, or cancel, the first
# update that opens the channel window. Thirty picture-mode starts (TARVIC_SCREENSHOT=1) of the saved E2E
# channel, four at once while two busy loops load the machine, each start as a user of its own (a copy of
# the run's home and registry store: one user runs one instance); every one exits 0 with its picture (the
# first four are kept), and each picture shows the saved channel's window (check_starts.py). Then eight
# starts ended by SIGTERM 0.5 to 4 s after they began, four at once: each exits 0, or 143 when the signal
# came before the program took it. No start may crash, report a sanitizer fault or run for more than a
# minute. The run's own home is not touched.
# splash: shown
# needs:
failed=0
out="$E2E_ARTIFACTS/starts"
users="$E2E_WORK/starts"
mkdir -p "$out"
rm -rf "$users"
e2e_saved_folder > /dev/null || exit 1
for u in 1 2 3 4; do
  mkdir -p "$users/$u"
  cp -a "$E2E_WORK/home" "$users/$u/home"
  mkdir -m 700 "$users/$u/run"
  python3 - "$E2E_WORK/registry.ini" "$users/$u/registry.ini" "$E2E_WORK/home" "$users/$u/home" <<'PY'
import sys
source, target, old, new = sys.argv[1:]
open(target, "wb").write(open(source, "rb").read().replace(old.encode(), new.encode()))
PY
done

# start_one USER NAME [DELAY]: one start as that user, ended by SIGTERM after DELAY seconds when given;
# a start still running after 60 s is killed. Writes its exit status (124: it hung) to NAME.rc.
start_one() {
  local u=$1 name=$2 delay=${3:-} pid rc waited=0
  local home="$users/$u/home"
  local -a env=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    XDG_STATE_HOME="$home/.local/state" XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$users/$u/run"
    TARVIC_REGISTRY="$users/$u/registry.ini")
  [ -n "$delay" ] || env+=(TARVIC_SCREENSHOT=1)
  (cd "$E2E_ROOT" && exec env "${env[@]}" "$E2E_WORK/prefix/bin/tarvic" /STEP_DEV) > "$out/$name.out" 2> "$out/$name.err" &
  pid=$!
  if [ -n "$delay" ]; then
    sleep "$delay"
    kill -TERM "$pid" 2> /dev/null || true
  fi
  while kill -0 "$pid" 2> /dev/null && [ "$waited" -lt 600 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$pid" 2> /dev/null; then
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    echo 124 > "$out/$name.rc"
    return
  fi
  set +e
  wait "$pid"
  rc=$?
  set -e
  echo "$rc" > "$out/$name.rc"
}

# judge NAME WANT...: the start's status is one of WANT and its output holds no sanitizer report.
judge() {
  local name=$1 rc
  shift
  rc=$(cat "$out/$name.rc")
  if e2e_tracer_only "$rc" "$out/$name.err"; then
    rc=0
  fi
  if grep -q "ERROR: AddressSanitizer\|ERROR: LeakSanitizer: detected\|runtime error" "$out/$name.err"; then
    echo "run-e2e: starts: $name: a sanitizer fault (see $out/$name.err)" >&2
    return 1
  fi
  for want in "$@"; do
    [ "$rc" -eq "$want" ] && return 0
  done
  echo "run-e2e: starts: $name ended with $rc (124: still running after 60 s; see $out/$name.err)" >&2
  return 1
}

busy=()
for _ in 1 2; do
  nice -n 10 bash -c 'while :; do :; done' &
  busy+=($!)
done
stop_busy() { for pid in "${busy[@]}"; do kill "$pid" 2> /dev/null || true; done; }
trap stop_busy EXIT

t0=$SECONDS
for round in 0 1 2 3 4 5 6 7; do
  starts=()
  for u in 1 2 3 4; do
    n=$((round * 4 + u))
    [ "$n" -le 30 ] || continue
    start_one "$u" "picture-$n" &
    starts+=($!)
  done
  wait "${starts[@]}"
done
pictures=0
shown=()
for n in $(seq 1 30); do
  if judge "picture-$n" 0; then
    # The picture's path is the last line of standard output.
    picture=$(tail -1 "$out/picture-$n.out")
    if [ -f "$picture" ] && [ "${picture%.png}" != "$picture" ]; then
      pictures=$((pictures + 1))
      shown+=("$picture")
      # The first round's, for people to look at (the users' homes go at the end).
      [ "$n" -gt 4 ] || cp "$picture" "$out/picture-$n.png"
    fi
  else
    failed=1
  fi
done
echo "  30 picture starts, four at once under load: $pictures pictures ($((SECONDS - t0)) s)"
[ "$pictures" -eq 30 ] || { echo "run-e2e: starts: $((30 - pictures)) starts saved no picture" >&2; failed=1; }
# Each picture shows the saved channel's window.
if [ "$pictures" -gt 0 ] && ! python3 "$E2E_ROOT/scripts/e2e/phases/starts/check_starts.py" "${shown[@]}" > "$out/pictures.txt"; then
  failed=1
fi
sed 's/^/  /' "$out/pictures.txt" 2> /dev/null || true

t0=$SECONDS
delays=(0.5 1 1.5 2 2.5 3 3.5 4)
for round in 0 1; do
  starts=()
  for u in 1 2 3 4; do
    n=$((round * 4 + u))
    start_one "$u" "term-$n" "${delays[$((n - 1))]}" &
    starts+=($!)
  done
  wait "${starts[@]}"
done
for n in $(seq 1 8); do
  judge "term-$n" 0 143 || failed=1
done
echo "  8 starts ended by SIGTERM: $((SECONDS - t0)) s"
stop_busy
rm -rf "$users"
exit "$failed"
