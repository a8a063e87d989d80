#!/usr/bin/env python3
"""Checks the reopen phase: the script passed and asked nothing at Exit, the help the script opened is an
installed file with the topic asked for, and the saves after a value was changed and changed back rewrote
the channel's block files, image, item files and exports, and every file of the configuration's folder
has the bytes configure left but the fields shared/savedfolder.py names.

Usage: check_reopen.py SCRIPT ARTIFACTS BEFORE SAVED
BEFORE is the copy of the configuration's folder as configure left it (taken with the files' times),
SAVED is the folder.
"""
import pathlib
import re
import sys

import check
import savedfolder

def check_boxes(artifacts):
    """Nothing asked the user anything: no box came up, at Exit or before."""
    for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines():
        if line.split(None, 1)[1:] and line.split(None, 1)[1].startswith("box "):
            check.fail("a box came up: " + line.strip())


def dumped(artifacts):
    """What the script's "dump" steps logged: (widget, window title, shown texts) for each widget."""
    widgets = []
    for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines():
        if " dump " in line:
            head = line.split(" dump ", 1)[1]
            texts = re.findall(r'"([^"]*)"', head)
            if texts:
                widgets.append((head.split(" in ", 1)[0].strip(), texts[0], texts[1:]))
    return widgets


def check_help(artifacts, script):
    """Each "opened" step of the script came from a desktop open of an existing help file whose page holds
    the topic's anchor."""
    wanted = re.findall(r'^opened "([^"#]+)#(\d+)"', script.read_text(), re.M)
    opened = [line.split(" desktop open ", 1)[1].strip()
              for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
              if " desktop open " in line]
    for name, topic in wanted:
        target = next((t for t in opened if t.endswith("/%s#%s" % (name, topic))), None)
        if target is None:
            check.fail("no desktop open of %s#%s (opened: %s)" % (name, topic, opened))
            continue
        path = pathlib.Path(target.rsplit("#", 1)[0])
        if not path.is_file():
            check.fail("the help opened is not a file: %s" % path)
        elif not re.search(r'\bid="%s"' % topic, path.read_text(encoding="utf-8")):
            check.fail("%s has no topic %s" % (path, topic))


# Written by every save of the channel: each must be rewritten by the reopened program's saves.
REWRITTEN = ("Dravo.BIN", "ConfTag1_0.Bin", "ConfTag1_0.Def", "Dravo.XSY", "item configuration.lst",
             "protocol configuration.lst")


def check_same_files(before, saved):
    """Every file of the configuration's folder as configure left it (shared/savedfolder.py: byte for
    byte but the fields it names); the block files, the image, the item files and the exports rewritten
    by the saves with those bytes."""
    copies = sorted(p for p in before.iterdir() if p.name.startswith("CNF") or p.name in REWRITTEN)
    names = [p.name for p in copies]
    missing = [n for n in ("CNFMAST.001",) + REWRITTEN if n not in names]
    if missing:
        return check.fail("configure left no %s to compare with" % ", ".join(missing))
    now = sorted(p.name for p in saved.iterdir() if p.name.startswith("CNF") or p.name in REWRITTEN)
    if now != names:
        check.fail("saved files %s, configure saved %s" % (now, names))
    for copy in copies:
        path = saved / copy.name
        if not path.is_file():
            continue
        # Rewritten by this save (not merely left alone); its bytes are compared with the folder's below.
        if path.stat().st_mtime_ns <= copy.stat().st_mtime_ns:
            check.fail("%s was not written again by the save" % copy.name)
        if copy.name.startswith("CNF"):
            check.check_block_file(path)
    failures, summary = savedfolder.compare(before, saved, fail=check.fail)
    print("  reopen: " + summary)


def main():
    script, artifacts, before, saved = (pathlib.Path(a) for a in sys.argv[1:5])
    # The screenshots are those the played script takes.
    check.SCREENSHOTS[:] = [line.split()[1] for line in script.read_text().splitlines()
                            if line.startswith("shot ") and len(line.split()) > 1]
    for step in [lambda: check.check_steps(artifacts, script), lambda: check.check_screenshots(artifacts),
                 lambda: check_boxes(artifacts), lambda: check_help(artifacts, script),
                 lambda: check_same_files(before, saved)]:
        try:
            step()
        except (OSError, ValueError, IndexError) as e:
            check.fail(str(e))
    print("check_reopen: %s" % ("FAILED" if check.failures else "passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
