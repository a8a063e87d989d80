#!/usr/bin/env python3
"""Reads the crash phase's kills of selvanectl restore (scripts/e2e/phases/crash/restore.sh).

Usage: check_restore.py points OPS_LOG existing|new       the kill points, "N:kind": every rename, a sample of
                                                        the writes between, the commit and the sync after it
       check_restore.py existing BASE STORED NAME BACKUP ARTIFACTS [--new]
       check_restore.py new BASE STORED NEWNAME BACKUP ARTIFACTS [--whole]
OPS_LOG lists the file layer's operations as "N kind path". BASE is the stored data before the restore,
STORED the stored data now, BACKUP the backup restored (read here as the container it is: 260-byte heads,
a name in 256 bytes and a little-endian length, the first one the label). existing: the configuration NAME
holds either its files as they were or the backup's files over them (with --new, the latter), everything
else is BASE's, and no temporary (a name with ".tarvic-tmp" or ".restore-") is left anywhere; the start's
messages (ARTIFACTS/messages.log) say, as a warning, that a restore was cut short exactly when the kill left a
journal (ARTIFACTS/journal: "none", or its size; an empty one says it as a save's), and hold no other warning
nor error. new: NEWNAME is not there or holds exactly the backup's files (with --whole it must be there), the
rest is BASE's, no temporary is left, the list (ARTIFACTS/list.out) names NEWNAME exactly when it is there, and
when the kill left a folder being built (ARTIFACTS/left) the first of the list (list.err) and the start says it
removed it.
"""
import pathlib
import re
import struct
import sys

TEMP_MARKS = (".tarvic-tmp", ".restore-")
LOGS = ("Tarvic.log", "Log.txt")
CUT_RESTORE = r"^The last restore of a backup into .*/{name} was cut short"
CUT_SAVE = r"^The last save of .*/{name} was cut short"
REMOVED = "A restore of a backup into a new configuration was cut short before the configuration was whole"
REMOVED_CTL = "a restore into a new configuration was cut short"

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "shared"))
import check_messages  # noqa: E402
from check_crash import operations  # noqa: E402  (the file layer's log, as the save's kills read it)
from check_ctl_kills import differences, snapshot  # noqa: E402  (the stored data, as the other kills read it)


def fail(text):
    print("check_restore: " + text, file=sys.stderr)
    sys.exit(1)


def points(log, target):
    ops = operations(log)
    renames = [op for op in ops if op[1] == "rename"]
    # Into an existing configuration every file of the backup is renamed into place; into a new one, the
    # description's writes and the files' in the folder being built, then that folder once.
    if len(renames) < 3:
        fail(f"{log}: {len(renames)} renames, not the 3 or more a whole restore {target} makes: {ops}")
    # Every rename and the commit; of a run of writes with none of those between (each a temporary or a
    # journal line, none in place yet: the start undoes them all alike) its first two, its middle one and
    # its last. selvanectl's own tests kill at every operation; each point here is a start of the program.
    chosen, run = [], []
    for op in ops + [(None, "end", "")]:
        if op[1] == "write":
            run.append(op)
            continue
        if op[1] in ("rename", "commit", "end"):
            chosen += [w for i, w in enumerate(run) if i < 2 or i == len(run) // 2 or i == len(run) - 1]
            run = []
            if op[1] != "end":
                chosen.append(op)
    # And after the commit mark, before the journal goes: the restore is decided, the start finishes it.
    commits = [op[0] for op in ops if op[1] == "commit"]
    if commits:
        chosen += [op for op in ops if op[0] > commits[-1] and op[1] == "sync"][-1:]
    print(" ".join(f"{n}:{kind}" for n, kind, _ in sorted(chosen)))


def backup_files(backup):
    """The files a backup holds: name -> bytes."""
    data = pathlib.Path(backup).read_bytes()
    files, pos, first = {}, 0, True
    while len(data) - pos >= 260:
        name = data[pos:pos + 256].split(b"\0", 1)[0].decode("latin-1")
        (length,) = struct.unpack_from("<I", data, pos + 256)
        pos += 260
        if first:
            first = False
            continue
        if len(data) - pos < length:
            fail(f"{backup}: the file {name} runs past the end")
        # The program's logs are left out, as the snapshots leave them (each start writes them).
        if name not in LOGS:
            files[name] = data[pos:pos + length]
        pos += length
    if not files:
        fail(f"{backup}: no file in it")
    return files


def no_temporaries(now, artifacts):
    temps = [n for n in now if any(mark in n for mark in TEMP_MARKS)]
    if temps:
        fail(f"{artifacts}: what the restore left is still there: {temps[:10]}")


def start_messages(artifacts, expected):
    lines = check_messages.messages(artifacts)
    if lines is None:
        fail(f"{artifacts}: the start left no message log")
    found = check_messages.problems(lines, check_messages.parse(expected))
    if found:
        fail(f"{artifacts}: " + "; ".join(found))


def existing(base, stored, name, backup, artifacts, options):
    before, now = snapshot(base), snapshot(stored)
    no_temporaries(now, artifacts)
    restored = dict(before)
    for file, data in backup_files(backup).items():
        restored[f"Config/{name}/{file}"] = data
    if not differences(restored, now):
        state = "all restored"
    elif not differences(before, now):
        state = "all as it was"
        if "--new" in options:
            fail(f"{artifacts}: the whole restore left the configuration as it was")
    else:
        fail(f"{artifacts}: neither all as it was nor all restored: "
             f"{differences(before, now)[:10]} differ from before, {differences(restored, now)[:10]} from the backup")
    journal = pathlib.Path(artifacts, "journal")
    if journal.is_file():
        left = journal.read_text().strip()
        if left == "none":
            start_messages(artifacts, [])
        elif left == "0":
            start_messages(artifacts, ["Warning: " + CUT_SAVE.format(name=re.escape(name))])
        else:
            start_messages(artifacts, ["Warning: " + CUT_RESTORE.format(name=re.escape(name))])
        said = "said" if left != "none" else "nothing to say"
    else:
        said = "no start"
    print(f"  {pathlib.Path(artifacts).name}: {state}, no temporary, {said}")


def listed(list_out):
    names = []
    for line in pathlib.Path(list_out).read_text(encoding="utf-8", errors="replace").splitlines():
        if len(line) < 2 or line[0] not in "* ":
            fail(f"{list_out}: not a line of the list: {line!r}")
        names.append(line[2:].split("\t", 1)[0])
    return names


def new(base, stored, newname, backup, artifacts, options):
    before, now = snapshot(base), snapshot(stored)
    no_temporaries(now, artifacts)
    whole = pathlib.Path(stored, "Config", newname).is_dir()
    if "--whole" in options and not whole:
        fail(f"{artifacts}: the whole restore made no {newname}")
    want = dict(before)
    if whole:
        want[f"Config/{newname}/"] = b""
        for file, data in backup_files(backup).items():
            want[f"Config/{newname}/{file}"] = data
    diff = differences(want, now)
    if diff:
        fail(f"{artifacts}: not the stored data as it was {'with the whole restore' if whole else 'without it'}: "
             f"{diff[:20]}")
    art = pathlib.Path(artifacts)
    if (art / "list.out").is_file():
        names = listed(art / "list.out")
        if any(any(mark in n for mark in TEMP_MARKS) for n in names) or (newname in names) != whole:
            fail(f"{artifacts}: the list names {names}; {newname} is {'' if whole else 'not '}there")
    said = ""
    if (art / "left").is_file():
        building = any(n.startswith(".tarvic-tmp-restore-") for n in (art / "left").read_text().split())
        err = (art / "list.err").read_text(errors="replace") if (art / "list.err").is_file() else ""
        lines = check_messages.messages(artifacts) or []
        by_start = any(lv == "Warning" and text.startswith(REMOVED) for lv, text in lines)
        by_list = REMOVED_CTL in err
        if building and by_start == by_list:
            fail(f"{artifacts}: the folder being built was removed, said by {'both' if by_start else 'neither'} "
                 f"the list and the start")
        if not building and (by_start or by_list):
            fail(f"{artifacts}: nothing was left, yet a removal was said")
        # The start's other messages: none but that removal.
        start_messages(artifacts, ["Warning: ^" + re.escape(REMOVED)] if by_start else [])
        said = ", its removal said by the " + ("start" if by_start else "list") if building else ", nothing left"
    print(f"  {art.name}: {'the configuration whole' if whole else 'no configuration'}{said}")


def main(argv):
    if len(argv) == 3 and argv[0] == "points" and argv[2] in ("existing", "new"):
        points(argv[1], argv[2])
    elif len(argv) >= 6 and argv[0] == "existing":
        existing(argv[1], argv[2], argv[3], argv[4], argv[5], argv[6:])
    elif len(argv) >= 6 and argv[0] == "new":
        new(argv[1], argv[2], argv[3], argv[4], argv[5], argv[6:])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
