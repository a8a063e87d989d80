#!/usr/bin/env python3
"""Checks the bad-library phase: a damaged "edslist.xml" was kept as "edslist.xml.bad" with an error in the
message view, the catalogue was made again from the library's EDS files with a warning saying so, the library
showed its entries, the wizard found each file already there, and the configuration did not change.

Usage: check_bad_library.py SCRIPT ARTIFACTS LIBRARY
ARTIFACTS holds, besides the step log, the phase's copies: edslist-before.xml (configure's catalogue),
edslist-damaged.xml, the configuration's hashes before and after and its message log Tarvic.log.
"""
import pathlib
import sys
import xml.etree.ElementTree as ET

import check
import check_reopen


def check_message_and_tree(artifacts, library):
    shown = [texts for widget, title, texts in check_reopen.dumped(artifacts)]
    bad = str(library / "edslist.xml.bad")
    # Message view rows: date, level, text.
    rows = [texts for texts in shown if any("edslist.xml.bad" in t for t in texts)]
    if not any(texts[i].strip() == "Error" and bad in texts[i + 1]
               for texts in rows for i in range(len(texts) - 1)):
        check.fail("no error row in the message view naming " + bad)
    # The view's dump keeps its first rows only: the later ones are read from the message log.
    rebuilt = "was set aside as %s and made again from the EDS files of the library folder: 5 entries." % bad
    log = (artifacts / "Tarvic.log").read_text(encoding="utf-8", errors="replace").splitlines()
    if not any("Warning" in line and rebuilt in line for line in log):
        check.fail("no warning in the message log (Tarvic.log) saying: " + rebuilt)
    trees = [texts for texts in shown if texts and texts[0] == "EtherNet/IP Devices"]
    if not any("E2E Modular Adapter" in texts and "Tarvic Test Adapter" in texts for texts in trees):
        check.fail("the library tree did not show the entries made again: %s" % trees)


def catalogued(path):
    return sorted(e.get("FileName") for e in ET.parse(path).getroot().iter("File"))


def check_files(artifacts, library):
    damaged = (artifacts / "edslist-damaged.xml").read_bytes()
    kept = library / "edslist.xml.bad"
    if not kept.is_file() or kept.read_bytes() != damaged:
        check.fail("edslist.xml.bad does not hold the damaged catalogue")
    before, after = catalogued(artifacts / "edslist-before.xml"), catalogued(library / "edslist.xml")
    if len(before) != 5 or after != before:
        check.fail("edslist.xml lists %s after the wizard, configure's listed %s" % (after, before))
    if (artifacts / "hashes-before.txt").read_text() != (artifacts / "hashes-after.txt").read_text():
        check.fail("the saved configuration changed (hashes-before.txt, hashes-after.txt)")


def main():
    script, artifacts, library = (pathlib.Path(a) for a in sys.argv[1:4])
    check.SCREENSHOTS[:] = [line.split()[1] for line in script.read_text().splitlines()
                            if line.startswith("shot ") and len(line.split()) > 1]
    for step in (lambda: check.check_steps(artifacts, script), lambda: check.check_screenshots(artifacts),
                 lambda: check_reopen.check_boxes(artifacts), lambda: check_message_and_tree(artifacts, library),
                 lambda: check_files(artifacts, library)):
        try:
            step()
        except (OSError, ValueError, IndexError, ET.ParseError) as e:
            check.fail(str(e))
    print("check_bad_library: %s" % ("FAILED" if check.failures else "passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
