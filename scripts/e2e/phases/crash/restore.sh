# selvanectl restore killed at its file operations (sourced by the crash phase's run.sh, which calls
# restore_kills once its saves are done; it uses run.sh's restore_base, restart and ctl). The backup restored
# is the configuration as the whole save left it (crash-new), so most of its files differ from the stored ones.
# - into the active configuration, once whole and then killed at every rename, at a sample of the writes
#   between (check_restore.py points; selvanectl's own tests kill at every operation) and at the commit:
#   the next start finishes or undoes the restore through its journal, the configuration is all as it was
#   or all restored, no temporary is left, and the message view says, as a warning, that a restore
#   was cut short (the journal killed before its first line says it as a save's);
# - into a new configuration, killed the same way: the list (before the next start or after it, in turn)
#   shows it only whole; what a killed restore left is removed by the first of them, which says so (the list
#   on its error output, the start as a warning in the message view); the rest is the stored data as it was.
# check_restore.py reads each case.

restore_kills() {
  local failed=0 name=$1
  local check_restore=(python3 "$E2E_ROOT/scripts/e2e/phases/crash/check_restore.py")
  local backup="$out/restore-backup.apa"
  local config="$stored/Config"

  # The backup: the whole save's configuration, under a name of its own, backed up, then gone.
  restore_base
  cp -a "$E2E_WORK/crash-new/Config/$name" "$config/RESTORESRC"
  ctl backup RESTORESRC "$backup" > "$out/restore-backup.out" 2>&1 ||
    { echo "run-e2e: crash: restore: the backup failed" >&2; cat "$out/restore-backup.out" >&2; return 1; }
  rm -rf "$config/RESTORESRC"

  # restore_run CASE TARGET [VAR=VALUE...]: selvanectl restore into TARGET; prints its exit status.
  restore_run() {
    local case=$1 target=$2 rc
    shift 2
    mkdir -p "$out/$case"
    set +e
    env "$@" "$E2E_WORK/prefix/bin/selvanectl" restore "$backup" "$target" > "$out/$case/ctl.out" 2>&1
    rc=$?
    set -e
    echo "$rc"
  }
  # journal_state CASE FOLDER: notes what the kill left, before anything reads it (none, empty or the size).
  journal_state() {
    local journal="$2/tarvic-save.tarvic-tmp-journal"
    if [ -f "$journal" ]; then stat -c %s "$journal"; else echo none; fi > "$out/$1/journal"
  }

  # keep_shot CASE: the start's picture, the message view saying what it did, for people to look at.
  keep_shot() {
    local shot
    shot=$(grep '^/.*\.png$' "$out/$1/restart.out" 2>/dev/null | tail -1)
    [ -z "$shot" ] || cp "$shot" "$out/$1/start.png"
  }

  # Into the active configuration.
  restore_into_active() {
    local failed=0 n point points rc case
    restore_base
    rc=$(restore_run restore-active "$name" TARVIC_TEST_FILE_LOG="$out/restore-active/ops.log")
    [ "$rc" -eq 0 ] ||
      { echo "run-e2e: crash: restore-active: the whole restore failed" >&2; cat "$out/restore-active/ctl.out" >&2; return 1; }
    "${check_restore[@]}" existing "$base" "$stored" "$name" "$backup" "$out/restore-active" --new || failed=1
    points=$("${check_restore[@]}" points "$out/restore-active/ops.log" existing) || return 1
    echo "  selvanectl restore into $name, kill points (operation:kind): $points"
    for point in $points; do
      n=${point%%:*}
      case=restore-active-$n
      restore_base
      rc=$(restore_run "$case" "$name" TARVIC_TEST_KILL_AT="$n")
      if [ "$rc" -ne 137 ]; then
        echo "run-e2e: crash: $case: selvanectl was not killed at operation $n (ended with $rc)" >&2
        failed=1
        continue
      fi
      journal_state "$case" "$config/$name"
      restart "$case" || { failed=1; continue; }
      keep_shot "$case"
      "${check_restore[@]}" existing "$base" "$stored" "$name" "$backup" "$out/$case" || failed=1
    done
    return "$failed"
  }

  # Into a new configuration.
  restore_into_new() {
    local failed=0 n point points rc case first=list
    restore_base
    rc=$(restore_run restore-new RESTORED TARVIC_TEST_FILE_LOG="$out/restore-new/ops.log")
    [ "$rc" -eq 0 ] ||
      { echo "run-e2e: crash: restore-new: the whole restore failed" >&2; cat "$out/restore-new/ctl.out" >&2; return 1; }
    "${check_restore[@]}" new "$base" "$stored" RESTORED "$backup" "$out/restore-new" --whole || failed=1
    points=$("${check_restore[@]}" points "$out/restore-new/ops.log" new) || return 1
    echo "  selvanectl restore into a new configuration, kill points (operation:kind): $points"
    for point in $points; do
      n=${point%%:*}
      case=restore-new-$n
      restore_base
      rc=$(restore_run "$case" RESTORED TARVIC_TEST_KILL_AT="$n")
      if [ "$rc" -ne 137 ]; then
        echo "run-e2e: crash: $case: selvanectl was not killed at operation $n (ended with $rc)" >&2
        failed=1
        continue
      fi
      # What the kill left in the root: a folder being built, or the whole configuration.
      ls -A "$config" > "$out/$case/left"
      # Either the list or the start comes first (each sweeps what a killed restore left, and says so).
      if [ "$first" = list ]; then
        ctl list > "$out/$case/list.out" 2> "$out/$case/list.err" || failed=1
        restart "$case" || failed=1
        keep_shot "$case"
        first=start
      else
        restart "$case" || failed=1
        keep_shot "$case"
        ctl list > "$out/$case/list.out" 2> "$out/$case/list.err" || failed=1
        first=list
      fi
      "${check_restore[@]}" new "$base" "$stored" RESTORED "$backup" "$out/$case" || failed=1
    done
    return "$failed"
  }

  restore_into_active || { echo "run-e2e: crash: selvanectl restore's kills into $name failed" >&2; failed=1; }
  restore_into_new || { echo "run-e2e: crash: selvanectl restore's kills into a new configuration failed" >&2; failed=1; }
  restore_base
  rm -f "$backup"
  return "$failed"
}
