#!/usr/bin/env python3
"""What another local account can plant (scripts/e2e/phases/crash/others.sh).

Usage: check_others.py forge FOLDER LIBRARY   writes into FOLDER a save journal built from the identities
                                             (inode numbers) stat gives anyone of FOLDER, LIBRARY, its
                                             catalogue and one of its EDS files, naming the two files as
                                             made new by a save (so that a recovery would remove them)
       check_others.py keep FILE ROOT...     writes to FILE what is below each ROOT (logs and locks aside)
       check_others.py verify ROUND FILE MESSAGES FOLDER LOG TARGET TRACE TARGET
                                             each ROOT of FILE holds what FILE says; FOLDER's journal is
                                             there and named once in MESSAGES as an error, with the text of
                                             its refusal (ROUND content: no journal of a save; owner: one
                                             another user could have written, saying who); each TARGET holds what it
                                             held, the LOG and the TRACE are files of one link: the one that
                                             was a hard link (the LOG in round content, the TRACE in round
                                             owner) begins with what its TARGET holds, its history kept, and
                                             says it was copied; the one that was a symbolic link started
                                             anew, saying it was a link
"""
import json
import os
import pathlib
import sys

from check_crash import JOURNAL, kept

NOTES = "the user's notes\n"
LIST = "the user's list\n"


def fail(text):
    print("check_others: " + text, file=sys.stderr)
    sys.exit(1)


def field(value):
    data = value.encode() if isinstance(value, str) else value
    return b" %d:%s" % (len(data), data)


def line(kind, role, target, backup, root, new, old):
    ids = [b"" if n is None else str(n).encode() for n in (root, new, old)]
    return kind.encode() + b"".join(field(v) for v in (role, target, backup, *ids)) + b"\n"


def forge(folder, library):
    catalogue = pathlib.Path(library, "edslist.xml")
    eds = sorted(p for p in pathlib.Path(library).iterdir() if p.suffix.lower() == ".eds" and p.is_file())
    if not catalogue.is_file() or not eds:
        fail(f"{library}: no catalogue or no EDS file to name")
    ino = lambda path: os.stat(path).st_ino
    lib, config = ino(library), ino(folder)
    data = b"tarvic save journal 3\nP" + field("1x1") + b"\n"
    data += line("T", "", "", "", config, config, None)
    data += line("T", "library", "", "", lib, lib, None)
    data += line("F", "library", catalogue.name, "", lib, ino(catalogue), None)
    data += line("F", "library", eds[0].name, "", lib, ino(eds[0]), None)
    path = pathlib.Path(folder, JOURNAL)
    path.write_bytes(data)
    os.chmod(path, 0o600)
    print(f"  forged: {path} names {catalogue.name} and {eds[0].name} of the library as made new")


def unlogged(root):
    # The logs were links before the start and are files after it: checked on their own.
    return {name: data for name, data in kept(root).items() if name.split("/")[-1] != "Tarvic.log"}


def keep(file, roots):
    pathlib.Path(file).write_text(json.dumps({root: unlogged(root) for root in roots}), encoding="utf-8")


def verify(round_, file, messages, folder, log, log_target, trace, trace_target):
    changed = []
    for root, before in json.loads(pathlib.Path(file).read_text(encoding="utf-8")).items():
        now = unlogged(root)
        changed += sorted(f"{root}/{n}" for n in set(before) | set(now) if before.get(n) != now.get(n))
    if changed:
        fail(f"{round_}: the start changed what the planted journal named: {changed[:20]}")
    journal = pathlib.Path(folder, JOURNAL)
    if not journal.is_file():
        fail(f"{round_}: {journal} is gone: it is the user's to look at")
    lines = pathlib.Path(messages).read_text(encoding="utf-8", errors="replace").splitlines()
    text = {"content": f"The file {journal} is not the journal of a save",
            "owner": f"The file {journal} is a save journal that another user could have written"}[round_]
    said = [entry for entry in lines if str(journal) in entry and "journal" in entry]
    if len(said) != 1 or not said[0].startswith("0\t" + text):
        fail(f"{round_}: {messages}: {journal} is not named once, as an error saying \"{text}\": {said}")
    # Who could have written it: another user (the run is root's and the journal was given away), or
    # every user (the folder writable by all): what to do, and what deleting the journal loses.
    if round_ == "owner":
        who = "it belongs to the user" if os.stat(journal).st_uid != os.geteuid() else "every user of this computer can write"
        if who not in said[0] or "loses that for good" not in said[0]:
            fail(f"{round_}: the message does not say who could have written it ({who}) and what deleting it loses: {said[0]}")
        if who.startswith("every") and "chmod go-w" not in said[0]:
            fail(f"{round_}: the message does not say what to do: {said[0]}")
    if any("was cut short" in entry for entry in lines):
        fail(f"{round_}: {messages}: a save was put back on the word of a planted journal")
    for target, content in ((log_target, NOTES), (trace_target, LIST)):
        now = pathlib.Path(target).read_text(encoding="utf-8")
        if now != content:
            fail(f"{round_}: {target} was written through a link: {now!r}")
    # A hard link is copied to a file of its own, history and all; a symbolic link is removed, the log begun anew.
    log_hard = round_ == "content"
    logs = ((log, log_hard, NOTES, "was a link or another entry that is no file"),
            (trace, not log_hard, LIST, "was a link: it was removed, not followed"))
    copied_text = "had another name too (a hard link"
    for name, hard, history, link_text in logs:
        st = os.lstat(name)
        if not pathlib.Path(name).is_file() or pathlib.Path(name).is_symlink() or st.st_nlink != 1:
            fail(f"{round_}: {name} is not a file of its own (links: {st.st_nlink})")
        now = pathlib.Path(name).read_text(encoding="utf-8", errors="replace")
        if hard and not now.startswith(history):
            fail(f"{round_}: {name} was a hard link and lost its history: {now[:200]!r}")
        if not hard and now.startswith(history):
            fail(f"{round_}: {name} was a symbolic link and holds what it pointed to")
        said_text = copied_text if hard else link_text
        if said_text not in now:
            fail(f"{round_}: {name} does not say \"{said_text}\"")
    said_text = copied_text if log_hard else "was a link"
    warned = [entry for entry in lines if f"The log {log} {said_text}" in entry]
    if len(warned) != 1 or not warned[0].startswith("1\t"):
        fail(f"{round_}: {messages}: the log's link is not named once as a warning: {warned}")
    print(f"  {round_}: library and configuration unchanged, {journal.name} named as an error and left, "
          f"the hard-linked log kept its history, the symbolically linked one started anew, "
          f"the user's files unchanged")


def main(argv):
    if len(argv) == 3 and argv[0] == "forge":
        forge(argv[1], argv[2])
    elif len(argv) >= 3 and argv[0] == "keep":
        keep(argv[1], argv[2:])
    elif len(argv) == 9 and argv[0] == "verify" and argv[1] in ("content", "owner"):
        verify(*argv[1:])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
