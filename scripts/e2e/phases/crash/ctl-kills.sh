# The configuration manager's commands killed at their file operations (sourced by the crash phase's run.sh,
# which calls ctl_kills once its own saves are done; it uses run.sh's restore_base, restart and ctl).
# selvanectl runs on the test build's file layer too: TARVIC_TEST_FILE_LOG lists its writes, syncs and renames
# and TARVIC_TEST_KILL_AT=N ends it at the N-th.
# - rename of the active configuration, once whole and then killed at each of its renames and at its first
#   and last writes and syncs: the list marks the configuration under the name its folder has, and the next start
#   opens it there (no empty configuration made under the old name, no warning), "ConfigPath" naming that
#   folder with no note left; the stored data is the old set with the folder under one name or the other.
# - duplicate of it, killed the same way: the list (before the next start or after it, in turn) shows the copy
#   only whole, and the list or the start removes what a killed copy left and nothing whole; the start opens
#   the configuration without a word; the stored data is the old set with or without the whole copy.
# - a pointer whose folder was moved away by hand: the start says, as a warning, that it made an empty
#   configuration in its place.
# check_ctl_kills.py reads each case.

ctl_kills() {
  local failed=0 name=$1
  local check_kills=(python3 "$E2E_ROOT/scripts/e2e/phases/crash/check_ctl_kills.py")

  # ctl_logged CASE ARG...: selvanectl once whole, its file operations in $out/CASE/ops.log.
  ctl_logged() {
    local case=$1
    shift
    mkdir -p "$out/$case"
    rm -f "$out/$case/ops.log"
    TARVIC_TEST_FILE_LOG="$out/$case/ops.log" ctl "$@" > "$out/$case/ctl.out" 2>&1
  }
  # ctl_killed CASE N ARG...: selvanectl killed at its N-th file operation; false when it was not.
  ctl_killed() {
    local case=$1 at=$2 rc
    shift 2
    mkdir -p "$out/$case"
    set +e
    TARVIC_TEST_KILL_AT="$at" ctl "$@" > "$out/$case/ctl.out" 2>&1
    rc=$?
    set -e
    [ "$rc" -eq 137 ] || { echo "run-e2e: crash: $case: selvanectl was not killed at operation $at (ended with $rc)" >&2; return 1; }
  }
  # start_clean CASE [EXPECTED...]: the next start, whose messages hold no error nor warning but those expected.
  start_clean() {
    local case=$1
    shift
    restart "$case" || return 1
    python3 "$E2E_ROOT/scripts/e2e/shared/check_messages.py" "$out/$case" "$@"
  }

  # Each block runs and reports on its own: a fault of the rename's (its whole run, its count of renames)
  # leaves the duplicate's kills to be played.
  # The rename of the active configuration.
  ctl_rename_kills() {
    local failed=0 n point points
    restore_base
    ctl_logged ctl-rename rename "$name" RENAMEDKILL ||
      { echo "run-e2e: crash: ctl-rename: the whole rename failed" >&2; cat "$out/ctl-rename/ctl.out" >&2; return 1; }
    "${check_kills[@]}" renamed "$base" "$stored" "$name" RENAMEDKILL "$out/ctl-rename" --new || failed=1
    points=$("${check_kills[@]}" points "$out/ctl-rename/ops.log" rename) || return 1
    echo "  selvanectl rename, kill points (operation:kind): $points"
    for point in $points; do
      n=${point%%:*}
      restore_base
      ctl_killed "ctl-rename-$n" "$n" rename "$name" RENAMEDKILL || { failed=1; continue; }
      ctl list > "$out/ctl-rename-$n/list-before.out" 2>&1 || failed=1
      "${check_kills[@]}" listed-active "$out/ctl-rename-$n/list-before.out" "$stored" "$name" RENAMEDKILL || failed=1
      start_clean "ctl-rename-$n" || { failed=1; continue; }
      "${check_kills[@]}" renamed "$base" "$stored" "$name" RENAMEDKILL "$out/ctl-rename-$n" || failed=1
    done
    return "$failed"
  }

  # The duplicate of it.
  ctl_duplicate_kills() {
    local failed=0 n point points first=list
    restore_base
    ctl_logged ctl-duplicate duplicate "$name" DUPKILL ||
      { echo "run-e2e: crash: ctl-duplicate: the whole duplicate failed" >&2; cat "$out/ctl-duplicate/ctl.out" >&2; return 1; }
    "${check_kills[@]}" duplicated "$base" "$stored" "$name" DUPKILL "$out/ctl-duplicate" --whole || failed=1
    points=$("${check_kills[@]}" points "$out/ctl-duplicate/ops.log" duplicate) || return 1
    echo "  selvanectl duplicate, kill points (operation:kind): $points"
    for point in $points; do
      n=${point%%:*}
      restore_base
      ctl_killed "ctl-duplicate-$n" "$n" duplicate "$name" DUPKILL || { failed=1; continue; }
      # Either the list or the start comes first after the kill (each sweeps what a killed copy left): a half
      # copy is never listed, and the start opens the configuration without a word.
      if [ "$first" = list ]; then
        ctl list > "$out/ctl-duplicate-$n/list.out" 2>&1 || failed=1
        start_clean "ctl-duplicate-$n" || failed=1
        first=start
      else
        start_clean "ctl-duplicate-$n" || failed=1
        ctl list > "$out/ctl-duplicate-$n/list.out" 2>&1 || failed=1
        first=list
      fi
      "${check_kills[@]}" listed-copy "$out/ctl-duplicate-$n/list.out" "$stored" "$name" DUPKILL || failed=1
      "${check_kills[@]}" duplicated "$base" "$stored" "$name" DUPKILL "$out/ctl-duplicate-$n" || failed=1
    done
    return "$failed"
  }

  ctl_rename_kills || { echo "run-e2e: crash: selvanectl rename's kills failed" >&2; failed=1; }
  ctl_duplicate_kills || { echo "run-e2e: crash: selvanectl duplicate's kills failed" >&2; failed=1; }

  # The pointer's folder moved away by hand: the start makes an empty one in its place and says so.
  restore_base
  mv "$stored/Config/$name" "$stored/Config/MOVEDAWAY"
  mkdir -p "$out/ctl-moved"
  start_clean ctl-moved "Warning: (?i)^The folder .*/Config/$name of the current configuration was not found: an empty configuration was created there\." ||
    failed=1
  [ -d "$stored/Config/$name" ] || { echo "run-e2e: crash: ctl-moved: no folder made for the start" >&2; failed=1; }

  restore_base
  return "$failed"
}
