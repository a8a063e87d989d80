#!/usr/bin/env python3
"""Checks the debug-sheet phase: with the debug mark, Left Shift opened the device's read-only debug sheet
(its tabs and title as dumped while it was shown), without Shift and without the mark the device's own
sheet; no box came up and the configuration did not change.

Usage: check_debug_sheet.py SCRIPTS ARTIFACTS
SCRIPTS holds debug-sheet.e2e and debug-sheet-plain.e2e; ARTIFACTS the two starts' folders debug-sheet and
debug-sheet-plain (the first also the configuration's hashes before and after).
"""
import pathlib
import sys

import check
import check_reopen

TABS = ["Debug List", "Debug Tree", "Resources", "Verify"]


def screenshots(script):
    return [line.split()[1] for line in script.read_text().splitlines()
            if line.startswith("shot ") and len(line.split()) > 1]


def check_debug_sheet(artifacts):
    dumped = check_reopen.dumped(artifacts)
    titles = {title for widget, title, texts in dumped if title.endswith(" : Tarvic Test Adapter")}
    if not titles:
        check.fail("no window titled \"<class> : Tarvic Test Adapter\" was dumped")
    tabs = [texts for widget, title, texts in dumped if title in titles and widget.startswith("QTabBar")]
    if not any(texts[:len(TABS)] == TABS for texts in tabs):
        check.fail("the debug sheet's tabs were %s, not %s" % (tabs, TABS))


def main():
    scripts, artifacts = (pathlib.Path(a) for a in sys.argv[1:3])
    for name in ("debug-sheet", "debug-sheet-plain"):
        script, folder = scripts / (name + ".e2e"), artifacts / name
        check.SCREENSHOTS[:] = screenshots(script)
        for step in (lambda: check.check_steps(folder, script), lambda: check.check_screenshots(folder),
                     lambda: check_reopen.check_boxes(folder)):
            try:
                step()
            except (OSError, ValueError, IndexError) as e:
                check.fail("%s: %s" % (name, e))
    try:
        check_debug_sheet(artifacts / "debug-sheet")
        out = artifacts / "debug-sheet"
        if (out / "hashes-before.txt").read_text() != (out / "hashes-after.txt").read_text():
            check.fail("the saved configuration changed (hashes-before.txt, hashes-after.txt)")
    except (OSError, ValueError, IndexError) as e:
        check.fail(str(e))
    print("check_debug_sheet: %s" % ("FAILED" if check.failures else "passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
