#!/usr/bin/env python3
"""Reads the crash phase's runs (scripts/e2e/phases/crash/run.sh).

Usage: check_crash.py points OPS_LOG          the kill points of the save, "N:kind", of each kind
       check_crash.py middle-rename OPS_LOG   the rename halfway through the save
       check_crash.py second-restore OPS_LOG  the roll-back's second rename
       check_crash.py listing-write OPS_LOG   the first write of the listing (once the channel's files are written)
       check_crash.py compare OLD NEW NOW ARTIFACTS [--old|--new] [--said]
       check_crash.py plant-record BACKUP VICTIM     adds to a backup a journal naming VICTIM
       check_crash.py plant-journal FOLDER VICTIM    writes into FOLDER a journal naming VICTIM
       check_crash.py planted LOG VICTIM FOLDER...   VICTIM is there, each FOLDER's journal too, named in LOG
       check_crash.py commit OPS_LOG          the save's commit (all its renames done, no mark yet)
       check_crash.py copied-without FOLDER   FOLDER holds no journal and no temporary
       check_crash.py keep FILE ROOT...       writes to FILE what is below each ROOT (logs and locks set aside)
       check_crash.py refused FILE MESSAGES FOLDER  each ROOT of FILE holds what FILE says, FOLDER's journal
                                              is there and named once in MESSAGES, as an error
OPS_LOG lists the file layer's operations as "N kind path". compare checks that the stored data NOW (the
configurations, their EDS folders, the device library) equals OLD or NEW byte for byte (only the date
line of a listing and the program's own logs set aside), holds no temporary, and, with --said, that a
start which put a save back said so in the log.
"""
import os
import pathlib
import re
import struct
import sys

JOURNAL = "tarvic-save.tarvic-tmp-journal"
TEMP_MARK = ".tarvic-tmp"


def fail(text):
    print("check_crash: " + text, file=sys.stderr)
    sys.exit(1)


def operations(log):
    ops = []
    for line in pathlib.Path(log).read_text(encoding="utf-8", errors="replace").splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[0].isdigit():
            ops.append((int(parts[0]), parts[1], parts[2]))
    return ops


def save_span(ops):
    """The save's operations: from the journal's first write to the one after its commit mark's sync."""
    start = next((i for i, op in enumerate(ops) if op[2].endswith("/" + JOURNAL)), None)
    commit = next((i for i, op in enumerate(ops) if op[1] == "commit"), None)
    if start is None or commit is None or commit < start:
        fail("no save with a journal and a commit in the operations")
    mark = next((i for i in range(commit, len(ops)) if ops[i][1] == "sync" and ops[i][2].endswith("/" + JOURNAL)),
                commit)
    return ops[start:mark + 2], commit - start


def spread(items, count):
    if len(items) <= count:
        return items
    return [items[round(i * (len(items) - 1) / (count - 1))] for i in range(count)]


def points(log):
    """A kill point of each kind, each rename of a kind of its own among them: the first operations (before
    any rename), the first and last renames, the library's catalogue's, a folder's (the EDS folder's) and one
    between, a write and a sync between renames, the commit, its mark's sync and the step after it."""
    span, commit = save_span(operations(log))
    renames = [op for op in span[:commit] if op[1] == "rename"]
    if not renames:
        fail("the save renamed nothing")
    first = span.index(renames[0])
    chosen = span[:min(2, first)]                                   # before the first rename
    chosen += spread(renames, 3)                                    # the first, the middle and the last renames
    chosen += [op for op in renames if op[2].endswith("/edslist.xml")][:1]     # the library's catalogue
    chosen += [op for op in renames if os.path.isdir(op[2]) or op[2].endswith("/EDS")][:1]  # a folder
    between = [op for op in span[first:commit] if op[1] != "rename"]
    for kind in ("write", "sync"):                                  # a write and a sync between renames
        of_kind = [op for op in between if op[1] == kind]
        chosen += of_kind[len(of_kind) // 2:][:1]
    chosen += [span[commit]] + span[-2:]                            # the commit, its mark's sync, after it
    seen = sorted({(op[0], op[1]) for op in chosen})
    print(" ".join(f"{n}:{kind}" for n, kind in seen))


def middle_rename(log):
    span, commit = save_span(operations(log))
    renames = [op for op in span[:commit] if op[1] == "rename"]
    print(renames[len(renames) // 2][0])


def second_restore(log):
    restores = [op for op in operations(log) if op[1] == "restore"]
    if len(restores) < 2:
        fail("the refused save's roll-back put back fewer than two files")
    print(restores[1][0])


def listing_write(log):
    span, _ = save_span(operations(log))
    writes = [op for op in span if op[1] == "write" and op[2].endswith("/protocol configuration.lst")]
    if not writes:
        fail("the save wrote no listing")
    print(writes[0][0])


def stamped_text(data):
    # Listings, the exchange file and the local slaves' EDS carry the date and time they were written.
    data = re.sub(rb"\| DATE    = [^\r\n]*", b"| DATE", data)
    data = re.sub(rb"\d{1,4}[-/.]\d{1,2}[-/.]\d{1,4}", b"<date>", data)
    return re.sub(rb"\d{1,2}:\d{2}(:\d{2})?", b"<time>", data)


def snapshot(root):
    files = {}
    for path in sorted(pathlib.Path(root).rglob("*")):
        rel = path.relative_to(root).as_posix()
        if path.is_symlink():
            files[rel] = b"<link>"
        elif path.is_dir():
            files[rel + "/"] = b""
        elif path.name in ("Tarvic.log", "Log.txt"):
            continue  # the program's logs grow at every start
        elif path.is_file():
            data = path.read_bytes()
            if path.suffix.lower() in (".lst", ".xsy", ".eds"):
                data = stamped_text(data)
            elif path.name == "DescCnf.ini":
                # A save stamps the day's date: a run past midnight gives the sets two days.
                data = re.sub(rb"(?m)^Modif=[^\r\n]*", b"Modif=<date>", data)
            files[rel] = data
        else:
            files[rel] = b"<other>"
    return files


def compare(old_root, new_root, now_root, artifacts, options):
    old, new, now = snapshot(old_root), snapshot(new_root), snapshot(now_root)
    temps = [name for name in now if TEMP_MARK in name]
    if temps:
        fail(f"{artifacts}: temporaries left: {temps}")
    if old == new:
        fail("the save changed nothing: the check would prove nothing")
    state = "old" if now == old else "new" if now == new else None
    if state is None:
        mixed = sorted(name for name in set(old) | set(new) | set(now)
                       if now.get(name) != old.get(name) and now.get(name) != new.get(name))
        differ_old = sorted(n for n in set(old) | set(now) if old.get(n) != now.get(n))
        fail(f"{artifacts}: neither the old nor the new set; in neither: {mixed}; not old: {differ_old[:20]}")
    if "--old" in options and state != "old" or "--new" in options and state != "new":
        fail(f"{artifacts}: the {state} set, not the one expected")
    if "--said" in options and state == "old":
        logs = [p for p in pathlib.Path(now_root).rglob("Tarvic.log")]
        if not any("was cut short" in p.read_text(encoding="utf-8", errors="replace") for p in logs):
            fail(f"{artifacts}: the start put a save back without a word in the log")
    print(f"  {pathlib.Path(artifacts).name}: the {state} set")


def planted_journal(target):
    """A journal as a save of the version before wrote them, naming the library's files, a file of its
    folder and one outside."""
    name = target.encode()
    return (b"tarvic save journal 2\nT 0: 0: 0:\nT 7:library 0: 0:\nF 7:library 20:00F3000C00300101.eds 0:\n"
            b"F 7:library 13:catalogue.xml 0:\nF 0: 11:EipIOBin.10 0:\nF 0: %d:%s 0:\n" % (len(name), name))


def commit(log):
    span, at = save_span(operations(log))
    print(span[at][0])


def copied_without(folder):
    left = [p.name for p in pathlib.Path(folder).iterdir() if TEMP_MARK in p.name]
    if left:
        fail(f"{folder}: the copy holds {left}: a save's journal and temporaries stay in their own folder")
    print(f"  {pathlib.Path(folder).name}: no journal, no temporary")


def kept(root):
    # The start's own lock and logs aside, everything below ROOT with its bytes.
    return {name: data.hex() for name, data in snapshot(root).items() if not name.split("/")[-1].endswith(".lock")}


def keep(file, roots):
    import json
    pathlib.Path(file).write_text(json.dumps({root: kept(root) for root in roots}), encoding="utf-8")


def refused(file, messages, folder):
    import json
    changed = []
    for root, before in json.loads(pathlib.Path(file).read_text(encoding="utf-8")).items():
        now = kept(root)
        changed += sorted(f"{root}/{n}" for n in set(before) | set(now) if before.get(n) != now.get(n))
    if changed:
        fail(f"{folder}: the start changed what the journal named: {changed[:20]}")
    journal = pathlib.Path(folder, JOURNAL)
    if not journal.is_file():
        fail(f"{journal} is gone: it is the user's to look at")
    lines = pathlib.Path(messages).read_text(encoding="utf-8", errors="replace").splitlines()
    said = [line for line in lines if f"The file {journal} is not the journal of a save" in line]
    if len(said) != 1 or not said[0].startswith("0\t"):
        fail(f"{messages}: {journal} is not named once as an error: {said}")
    if any("was cut short" in line for line in lines):
        fail(f"{messages}: a save was put back on the word of a journal of another folder")
    print(f"  {pathlib.Path(folder).name}: the library and both folders unchanged, its journal named as an error and left")


def plant_record(backup, victim):
    # One more record of the container: a 260-byte head (name in 256 bytes, little-endian length), the bytes.
    data = planted_journal(victim)
    head = JOURNAL.encode().ljust(256, b"\0") + struct.pack("<I", len(data))
    with open(backup, "ab") as out:
        out.write(head + data)


def plant_journal(folder, victim):
    # The configuration's names the file by a path from the folder, the library's by its absolute path.
    target = victim if "Device Library" in folder else os.path.relpath(victim, folder)
    pathlib.Path(folder, JOURNAL).write_bytes(planted_journal(target))


def planted(log, victim, folders):
    if pathlib.Path(victim).read_text(encoding="utf-8") != "not ours\n":
        fail(f"{victim} was changed or removed on the word of a planted journal")
    text = pathlib.Path(log).read_text(encoding="utf-8", errors="replace")
    for folder in folders:
        journal = pathlib.Path(folder, JOURNAL)
        if not journal.is_file():
            fail(f"{journal} is gone: it is the user's to look at")
        said = text.count(f"The file {journal} is not the journal of a save")
        if said != 1:
            fail(f"{log} names {journal} {said} times, not once")
    if "was cut short" in text:
        fail(f"{log} says a save was put back on the word of a planted journal")
    print(f"  planted: {victim} kept, {len(folders)} journals named and left")


def main(argv):
    if len(argv) >= 2 and argv[0] == "points":
        points(argv[1])
    elif len(argv) >= 2 and argv[0] == "middle-rename":
        middle_rename(argv[1])
    elif len(argv) >= 2 and argv[0] == "second-restore":
        second_restore(argv[1])
    elif len(argv) >= 2 and argv[0] == "listing-write":
        listing_write(argv[1])
    elif len(argv) >= 5 and argv[0] == "compare":
        compare(argv[1], argv[2], argv[3], argv[4], argv[5:])
    elif len(argv) == 3 and argv[0] == "plant-record":
        plant_record(argv[1], argv[2])
    elif len(argv) == 3 and argv[0] == "plant-journal":
        plant_journal(argv[1], argv[2])
    elif len(argv) >= 4 and argv[0] == "planted":
        planted(argv[1], argv[2], argv[3:])
    elif len(argv) == 2 and argv[0] == "commit":
        commit(argv[1])
    elif len(argv) == 2 and argv[0] == "copied-without":
        copied_without(argv[1])
    elif len(argv) >= 3 and argv[0] == "keep":
        keep(argv[1], argv[2:])
    elif len(argv) == 4 and argv[0] == "refused":
        refused(argv[1], argv[2], argv[3])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
