#!/usr/bin/env python3
"""Checks the help phase: every F1 and Help of the script opened the help once, at the section its
`opened` step names, and nothing else was opened; each section opened is in the installed help file and
its heading names the window the help was asked in.

Usage: check_help.py SCRIPT ARTIFACTS"""
import pathlib
import re
import sys

import check

# The heading of each section the phase opens: the window it was asked in.
HEADINGS = {"1000": "main window", "2005": "TCP/IP window", "2006": "Display Options", "2021": "Online Action"}
ASK = re.compile(r"^(key F1|click Help)\s*$")
OPENED = re.compile(r'^opened "(.+)"\s*$')


def heading(path, section):
    """The first heading inside <section id="SECTION"> of the help file, or None."""
    text = path.read_text(encoding="utf-8", errors="replace")
    found = re.search(r'<section id="%s">\s*<h[1-6][^>]*>(.*?)</h[1-6]>' % re.escape(section), text, re.S)
    return re.sub(r"<[^>]+>", "", found.group(1)).replace("&amp;", "&") if found else None


def check_sections(script, artifacts):
    lines = [line.strip() for line in script.read_text().splitlines()]
    steps = [(n, line) for n, line in enumerate(lines, 1) if line and not line.startswith("#")]
    # Each F1 or Help is followed by the opened step that waits for its section, before any other ask.
    expected, asked = [], None
    for n, line in steps:
        if ASK.match(line):
            if asked is not None:
                check.fail("script line %d asks for help before line %d's help was waited for" % (n, asked))
            asked = n
        elif OPENED.match(line):
            if asked is None:
                check.fail("script line %d waits for help nobody asked for" % n)
            expected.append((n, OPENED.match(line).group(1)))
            asked = None
    if not expected:
        check.fail("the script asks for no help")
    # The desktop opens of the step log, each counted against the opened step that came after it.
    log = (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
    opens, waits = [], {n: [] for n, _ in expected}
    for line in log:
        match = re.search(r"\bdesktop open (.+)$", line)
        if match:
            opens.append(match.group(1).strip())
            continue
        match = re.search(r"  line (\d+): opened .* ok \(", line)
        if match and int(match.group(1)) in waits:
            waits[int(match.group(1))], opens = opens, []
    if opens:
        check.fail("opened after the last help asked for: %s" % opens)
    for n, wanted in expected:
        got = waits[n]
        if len(got) != 1:
            check.fail("script line %d: %d openings for one ask, one wanted: %s" % (n, len(got), got))
            continue
        target = got[0]
        path, _, section = target.partition("#")
        path = pathlib.Path(re.sub(r"^file://", "", path))
        if not target.endswith(wanted) or not section:
            check.fail("script line %d: opened %s, not %s" % (n, target, wanted))
        elif not path.is_file():
            check.fail("script line %d: opened %s, which is no file" % (n, target))
        else:
            title = heading(path, section)
            if title is None or HEADINGS.get(section, "\0") not in title:
                check.fail("script line %d: section %s of %s is headed %r, not the %s's" %
                           (n, section, path.name, title, HEADINGS.get(section, "(unknown section)")))
    print("check: %d helps asked" % len(expected))


def main():
    script, artifacts = (pathlib.Path(a) for a in sys.argv[1:3])
    return check.run_phase_checks("check_help", script, artifacts, [lambda: check_sections(script, artifacts)])


if __name__ == "__main__":
    sys.exit(main())
