# A save that survives a crash at any instant. The test build's file layer takes TARVIC_TEST_KILL_AT=N
# (SIGKILL at its N-th write, sync or rename), TARVIC_TEST_FAIL_AT=N (that one fails) and
# TARVIC_TEST_RESTORE_FAIL_FROM=K (a roll-back's renames fail from the K-th), and lists them all in
# TARVIC_TEST_FILE_LOG. crash.e2e changes the module's address and saves; it runs once whole (the new set),
# then killed at a sample of its operations of each kind (before the first rename, at renames of each kind of
# target, between renames, at the commit, after it, during a roll-back), every other kill under umask 002
# (the folders group-writable) and the others under 022; after each, a start of the program (picture mode) on that folder
# must leave the configuration, its EDS folder and the device library all old or all new, byte for byte,
# with no temporary, and say when it put a save back. A save refused (a part fails, or a full disk at the
# listing once the channel's files are written) leaves all old, and Exit still asks to save the change. A
# SIGTERM during the save lets it finish and ends the program without a question. A save killed and its configuration renamed before the next start comes
# back all old. A journal planted in a backup, a copied configuration and the library is not followed, nor
# is the journal of a killed save in a copy or a duplicate of its configuration; a duplicate of the configuration
# whose save was killed is refused. selvanectl's rename and duplicate are killed too (ctl-kills.sh), and its
# restore, into the active and into a new configuration (restore.sh). Last,
# others.sh plants what another local account could: a journal forged from stat, the logs linked to the
# user's files.
# The run's stored data is as it was afterwards.
# needs:
failed=0
out="$E2E_ARTIFACTS/crash"
stored="$E2E_WORK/home/.local/share/tarvic"
base="$E2E_WORK/crash-base"
mkdir -p "$out"
rm -rf "$base"
cp -a "$stored" "$base"
cp -a "$E2E_WORK/registry.ini" "$base.registry.ini"

restore_base() {
  rm -rf "$stored"
  cp -a "$base" "$stored"
  cp -a "$base.registry.ini" "$E2E_WORK/registry.ini"
}

# crash_run NAME SCRIPT [VAR=VALUE ...]: one start playing SCRIPT with those variables; prints its exit status.
# CRASH_DONE matches the output line that says the start did its work (the script's end, unless the start is
# ended from outside before it).
crash_run() {
  local name=$1 script=$2 rc done=${CRASH_DONE:-PASSED script done}
  shift 2
  mkdir -p "$out/$name"
  set +e
  (cd "$E2E_ROOT" && env "$@" TARVIC_E2E_SCRIPT="$script" TARVIC_E2E_OUT="$out/$name" \
    timeout "${E2E_TIMEOUT:-240}" "$E2E_WORK/prefix/bin/tarvic" /STEP_DEV > "$out/$name/tarvic.out" 2>&1)
  rc=$?
  set -e
  if e2e_tracer_only "$rc" "$out/$name/tarvic.out" "$done"; then
    echo "run-e2e: crash: $name: LeakSanitizer's tracer failed at the program's exit: no leak check for this start" >&2
    rc=0
  fi
  echo "$rc"
}

# restart NAME: the next start, in picture mode, over what the run before left.
restart() {
  local rc
  set +e
  rm -f "$out/$1/messages.log"
  (cd "$E2E_ROOT" && TARVIC_SCREENSHOT=1 TARVIC_MESSAGE_LOG="$out/$1/messages.log" \
    timeout "${E2E_TIMEOUT:-240}" "$E2E_WORK/prefix/bin/tarvic" /STEP_DEV > "$out/$1/restart.out" 2>&1)
  rc=$?
  set -e
  # Its work is the saved picture.
  if e2e_tracer_only "$rc" "$out/$1/restart.out" "^/.*\.png$"; then
    echo "run-e2e: crash: $1: LeakSanitizer's tracer failed at the program's exit: no leak check for this start"
    rc=0
  fi
  [ "$rc" -eq 0 ] || { echo "run-e2e: crash: $1: the start after it ended with $rc" >&2; return 1; }
}

script="$E2E_ROOT/scripts/e2e/phases/crash/crash.e2e"
restore_base
rc=$(crash_run whole "$script" TARVIC_TEST_FILE_LOG="$out/whole/ops.log")
[ "$rc" -eq 0 ] || { echo "run-e2e: crash: the whole save ended with $rc" >&2; exit 1; }
rm -rf "$E2E_WORK/crash-new"
cp -a "$stored" "$E2E_WORK/crash-new"
check() { python3 "$E2E_ROOT/scripts/e2e/phases/crash/check_crash.py" "$@"; }
points=$(check points "$out/whole/ops.log") || exit 1
echo "  kill points (operation:kind): $points"
# Every other kill is played as a user whose umask is 002 plays it: the program made that user's folders and
# files group-writable (the user's private group), and the start after the kill puts the save back all the
# same; the others as a user whose umask is 022.
mask=002
for point in $points; do
  n=${point%%:*}
  said=()
  case "$point" in *:rename|*:commit) said=(--said) ;; esac
  restore_base
  if [ "$mask" = 002 ]; then chmod -R g+w "$stored"; else chmod -R g-w "$stored"; fi
  echo "  kill-$n: umask $mask"
  rc=$(umask "$mask"; crash_run "kill-$n" "$script" TARVIC_TEST_KILL_AT="$n" 2>/dev/null)
  if [ "$rc" -ne 137 ]; then
    echo "run-e2e: crash: not killed at operation $n (ended with $rc)" >&2
    failed=1
  elif ! (umask "$mask"; restart "kill-$n"); then
    failed=1
  else
    check compare "$base" "$E2E_WORK/crash-new" "$stored" "$out/kill-$n" "${said[@]}" || failed=1
  fi
  if [ "$mask" = 002 ]; then mask=022; else mask=002; fi
done

# The roll-back's own renames fail (from its second on), or it is killed at its second: the next start finishes it.
fail_at=$(check middle-rename "$out/whole/ops.log") || exit 1
restore_base
rc=$(crash_run rollback-fails "$E2E_ROOT/scripts/e2e/phases/crash/crash-fail.e2e" TARVIC_TEST_FAIL_AT="$fail_at" \
  TARVIC_TEST_RESTORE_FAIL_FROM=2 TARVIC_TEST_FILE_LOG="$out/rollback-fails/ops.log")
if [ "$rc" -ne 0 ] || ! grep -q "PASSED script done" "$out/rollback-fails/tarvic.out"; then
  echo "run-e2e: crash: the refused save's run ended with $rc" >&2
  failed=1
else
  restart rollback-fails || failed=1
  check compare "$base" "$E2E_WORK/crash-new" "$stored" "$out/rollback-fails" --old || failed=1
  kill_at=$(check second-restore "$out/rollback-fails/ops.log") || exit 1
  restore_base
  rc=$(crash_run rollback-killed "$E2E_ROOT/scripts/e2e/phases/crash/crash-fail.e2e" TARVIC_TEST_FAIL_AT="$fail_at" \
    TARVIC_TEST_KILL_AT="$kill_at" 2>/dev/null)
  [ "$rc" -eq 137 ] || { echo "run-e2e: crash: the roll-back was not killed (ended with $rc)" >&2; failed=1; }
  restart rollback-killed || failed=1
  check compare "$base" "$E2E_WORK/crash-new" "$stored" "$out/rollback-killed" --old || failed=1
fi

# A full disk at the listing, once the channel's files and the settings are written: the save says the disk
# is full and puts every file back, and Exit still asks to save the change it did not keep.
list_at=$(check listing-write "$out/whole/ops.log") || exit 1
restore_base
rc=$(crash_run listing-full "$E2E_ROOT/scripts/e2e/phases/crash/crash-fail.e2e" TARVIC_TEST_FAIL_AT="$list_at" \
  TARVIC_MESSAGE_LOG="$out/listing-full/save-messages.log")
if [ "$rc" -ne 0 ] || ! grep -q "PASSED script done" "$out/listing-full/tarvic.out"; then
  echo "run-e2e: crash: listing-full: the refused save's run ended with $rc, or before its script's end" >&2
  failed=1
else
  grep -q "no space left to write .*/protocol configuration\.lst)" "$out/listing-full/save-messages.log" ||
    { echo "run-e2e: crash: listing-full: no full disk said at the listing" >&2; failed=1; }
  restart listing-full || failed=1
  check compare "$base" "$E2E_WORK/crash-new" "$stored" "$out/listing-full" --old || failed=1
fi

# SIGTERM in the middle of the save: the save finishes, then the program ends at once, asking nothing.
term_at=$(check middle-rename "$out/whole/ops.log") || exit 1
restore_base
rc=$(CRASH_DONE='text "Configuration saved\."  ok' crash_run term "$script" TARVIC_TEST_KILL_AT="$term_at" \
  TARVIC_TEST_KILL_SIGNAL=15)
if [ "$rc" -ne 0 ]; then
  echo "run-e2e: crash: ended by SIGTERM during the save with $rc, not 0" >&2
  failed=1
else
  if grep -q "^[0-9.]* box " "$out/term/steps.log" 2>/dev/null; then
    echo "run-e2e: crash: ended by SIGTERM, the program still asked:" >&2
    grep "^[0-9.]* box " "$out/term/steps.log" >&2
    failed=1
  fi
  restart term || failed=1
  check compare "$base" "$E2E_WORK/crash-new" "$stored" "$out/term" --new || failed=1
fi

# Killed halfway, then renamed with selvanectl before the next start: the journal went with the
# folder, and that start finds the renamed configuration all old, saying so.
ctl() { "$E2E_WORK/prefix/bin/selvanectl" "$@"; }
config_name=$(basename "$(e2e_saved_folder)") || exit 1
restore_base
mkdir -p "$out/renamed"
rc=$(crash_run renamed "$script" TARVIC_TEST_KILL_AT="$term_at" 2>/dev/null)
if [ "$rc" -ne 137 ]; then
  echo "run-e2e: crash: renamed: not killed at operation $term_at (ended with $rc)" >&2
  failed=1
elif ! ctl rename "$config_name" RENAMED > "$out/renamed/rename.out" 2>&1; then
  echo "run-e2e: crash: renamed: selvanectl rename failed" >&2
  failed=1
else
  restart renamed || failed=1
  ctl rename RENAMED "$config_name" >> "$out/renamed/rename.out" 2>&1 || failed=1
  rm -f "$stored/Config/.RENAMED.lock"
  check compare "$base" "$E2E_WORK/crash-new" "$stored" "$out/renamed" --old --said || failed=1
fi

# A journal no save of ours wrote names a file outside every folder of the program. In a backup it is
# refused by the restore; in a folder copied in (from an archive, a share) and in the device library,
# the next start leaves the file, names each journal in the log and leaves it for the user.
restore_base
victim="$E2E_WORK/victim.txt"
printf 'not ours\n' > "$victim"
mkdir -p "$out/planted"
ctl backup "$config_name" "$out/planted/planted.apa" > "$out/planted/backup.out" 2>&1 || failed=1
check plant-record "$out/planted/planted.apa" "$victim" || failed=1
if ctl restore "$out/planted/planted.apa" PLANTED > "$out/planted/restore.out" 2>&1; then
  echo "run-e2e: crash: a backup holding a journal was restored" >&2
  failed=1
fi
grep -q "tarvic-save.tarvic-tmp-journal" "$out/planted/restore.out" ||
  { echo "run-e2e: crash: the refused restore does not name the journal" >&2; cat "$out/planted/restore.out" >&2; failed=1; }
[ ! -e "$stored/Config/PLANTED" ] || { echo "run-e2e: crash: the refused restore made PLANTED" >&2; failed=1; }
cp -a "$stored/Config/$config_name" "$stored/Config/PLANTED"
library=$(find "$stored" -name edslist.xml -printf '%h\n' -quit)
check plant-journal "$stored/Config/PLANTED" "$victim" || failed=1
check plant-journal "$library" "$victim" || failed=1
ctl activate PLANTED > /dev/null || failed=1
restart planted || failed=1
# The start's picture, with the message view naming the journals, for people to look at.
shot=$(grep '^/.*\.png$' "$out/planted/restart.out" | tail -1)
[ -z "$shot" ] || cp "$shot" "$out/planted/start.png"
check planted "$stored/Config/PLANTED/Tarvic.log" "$victim" "$stored/Config/PLANTED" "$library" || failed=1

# The journal of a save of this configuration killed before its commit (every file renamed, the library's
# too) goes with a copy of the folder made as from an archive or a share. A duplicate of the configuration
# is refused while the journal is there (its files are half saved), saying to open it first; a duplicate
# made before the save gets the journal by hand. In neither copy is it followed: the library, the copy and
# the configuration it was written in stay as they were, and the start names the journal as an error and
# leaves it.
restore_base
commit_at=$(check commit "$out/whole/ops.log") || exit 1
mkdir -p "$out/bound"
ctl duplicate "$config_name" DUPLICATED > "$out/bound/duplicate.out" 2>&1 || failed=1
check copied-without "$stored/Config/DUPLICATED" || failed=1
rc=$(crash_run bound "$script" TARVIC_TEST_KILL_AT="$commit_at" 2>/dev/null)
saved="$stored/Config/$config_name"
if [ "$rc" -ne 137 ] || [ ! -f "$saved/tarvic-save.tarvic-tmp-journal" ]; then
  echo "run-e2e: crash: bound: the save was not killed at its commit with its journal (ended with $rc)" >&2
  failed=1
else
  library=$(find "$stored" -name edslist.xml -printf '%h\n' -quit)
  cp -a "$saved" "$stored/Config/COPIED"
  if ctl duplicate "$config_name" REFUSED > "$out/bound/refused.out" 2>&1 || [ -e "$stored/Config/REFUSED" ]; then
    echo "run-e2e: crash: bound: a configuration whose save was cut short was duplicated" >&2
    failed=1
  fi
  grep -q "its last save was cut short.*Make it the active configuration and start Tarvic" "$out/bound/refused.out" ||
    { echo "run-e2e: crash: bound: the refused duplicate does not say what to do:" >&2; cat "$out/bound/refused.out" >&2; failed=1; }
  cp -a "$saved/tarvic-save.tarvic-tmp-journal" "$stored/Config/DUPLICATED/"
  for copy in COPIED DUPLICATED; do
    mkdir -p "$out/bound-$copy"
    ctl activate "$copy" > /dev/null || failed=1
    check keep "$out/bound-$copy/before.json" "$library" "$stored/Config/$copy" "$saved" || failed=1
    restart "bound-$copy" || failed=1
    check refused "$out/bound-$copy/before.json" "$out/bound-$copy/messages.log" "$stored/Config/$copy" || failed=1
  done
fi

# The configuration manager's rename and duplicate killed at their file operations: a block of its own
# (ctl-kills.sh, check_ctl_kills.py).
source "$E2E_ROOT/scripts/e2e/phases/crash/ctl-kills.sh"
ctl_kills "$config_name" || failed=1

# The configuration manager's restore killed at its file operations, into the active and into a new
# configuration: a block of its own (restore.sh, check_restore.py).
source "$E2E_ROOT/scripts/e2e/phases/crash/restore.sh"
restore_kills "$config_name" || failed=1

# What another local account can plant: a journal forged from stat, logs linked to the user's files.
source "$E2E_ROOT/scripts/e2e/phases/crash/others.sh"

restore_base
rm -rf "$base" "$base.registry.ini" "$E2E_WORK/crash-new"
exit "$failed"
