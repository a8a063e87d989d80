#!/usr/bin/env python3
"""Checks the reopen phase: the script passed and asked nothing at Exit, the help the script opened is an
installed file with the topic asked for, and the save after a value was changed and changed back rewrote
the channel's block files and image with the same bytes.

Usage: check_reopen.py SCRIPT ARTIFACTS BEFORE SAVED
BEFORE holds the copies of the files configure saved (taken with their times), SAVED is the folder.
"""
import pathlib
import re
import sys

import check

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


def check_same_files(before, saved):
    copies = sorted(before.iterdir())
    if not any(p.name == "Dravo.BIN" for p in copies) or not any(p.name == "CNFMAST.001" for p in copies):
        return check.fail("configure left no CNFMAST.001 or Dravo.BIN to compare with")
    now = sorted(p.name for p in saved.iterdir() if p.name.startswith("CNF") or p.name == "Dravo.BIN")
    if now != [p.name for p in copies]:
        check.fail("saved files %s, configure saved %s" % (now, [p.name for p in copies]))
    for copy in copies:
        path = saved / copy.name
        if not path.is_file():
            continue
        # Rewritten by this save (not merely left alone), and with the same bytes.
        if path.stat().st_mtime_ns <= copy.stat().st_mtime_ns:
            check.fail("%s was not written again by the save" % copy.name)
        if path.read_bytes() != copy.read_bytes():
            check.fail("%s differs from configure's (%d and %d bytes)" % (
                copy.name, path.stat().st_size, copy.stat().st_size))
        elif copy.name.startswith("CNF"):
            check.check_block_file(path)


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
