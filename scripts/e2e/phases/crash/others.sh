# What another local account can plant, sourced by the crash phase's run.sh (its restore_base, restart,
# stored, out, config_name and failed). A journal forged from what stat tells anyone of the library (its
# folder's and its files' identities) lies in the saved configuration's folder, naming the catalogue and an
# EDS file of the library as files the save made new; the configuration's log and the start-up trace are
# links to files of the user's, a hard link under one name and a symbolic link under the other, then the
# other way round. Two starts: the first finds the journal well-formed but naming in the library what no
# save of a configuration names (refused for what it says), the second finds it another user's (owned by
# another user when the run is root's, else in a folder every user can write: refused for who could have
# written it, the message saying so and what deleting the journal loses).
# After each, check_others.py finds the library, the configuration and the linked-to files as they were,
# the journal left and named once as an error with the text of its refusal, the log under a hard link
# copied to a file of its own with its history (as after a snapshot by links) and the one under a
# symbolic link started anew, each with its warning.
others_check() { python3 "$E2E_ROOT/scripts/e2e/phases/crash/check_others.py" "$@"; }
restore_base
saved="$stored/Config/$config_name"
library=$(find "$stored" -name edslist.xml -printf '%h\n' -quit)
state="$E2E_WORK/home/.local/state/tarvic"
# The start-up trace is written when the registry value Log is 1 (restore_base puts the store back).
python3 - "$E2E_WORK/registry.ini" <<'PY' || failed=1
import sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
head = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\SYSTEM]"
if head not in text:
    sys.exit("crash: others: no %s in %s" % (head, path))
open(path, "w", encoding="utf-8").write(text.replace(head, head + "\n\"Log\"=\"1\"", 1))
PY
mkdir -p "$state"
for round in content owner; do
  name="others-$round"
  mkdir -p "$out/$name"
  # The user's own files the links point to, with what they hold.
  printf 'the user'"'"'s notes\n' > "$E2E_WORK/users-notes.txt"
  printf 'the user'"'"'s list\n' > "$E2E_WORK/users-list.txt"
  rm -f "$saved/Tarvic.log" "$state/Tarvic.log"
  if [ "$round" = content ]; then
    ln "$E2E_WORK/users-notes.txt" "$saved/Tarvic.log"
    ln -s "$E2E_WORK/users-list.txt" "$state/Tarvic.log"
  else
    ln -s "$E2E_WORK/users-notes.txt" "$saved/Tarvic.log"
    ln "$E2E_WORK/users-list.txt" "$state/Tarvic.log"
  fi
  others_check forge "$saved" "$library" || failed=1
  if [ "$round" = owner ]; then
    if [ "$(id -u)" = 0 ]; then
      chown 65534 "$saved/tarvic-save.tarvic-tmp-journal"
    else
      chmod o+w "$saved"
    fi
  fi
  ctl activate "$config_name" > /dev/null || failed=1
  others_check keep "$out/$name/before.json" "$library" "$saved" || failed=1
  restart "$name" || failed=1
  chmod o-w "$saved"
  shot=$(grep '^/.*\.png$' "$out/$name/restart.out" | tail -1) || true
  [ -z "$shot" ] || cp "$shot" "$out/$name/start.png"
  others_check verify "$round" "$out/$name/before.json" "$out/$name/messages.log" "$saved" \
    "$saved/Tarvic.log" "$E2E_WORK/users-notes.txt" "$state/Tarvic.log" "$E2E_WORK/users-list.txt" || failed=1
  rm -f "$saved/tarvic-save.tarvic-tmp-journal"
done
rm -f "$E2E_WORK/users-notes.txt" "$E2E_WORK/users-list.txt" "$state/Tarvic.log"
