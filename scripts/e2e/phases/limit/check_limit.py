#!/usr/bin/env python3
"""Checks one start of the limit phase: the save of a configuration over one of its limits was refused
with that limit's message (refusal.txt: what the channel holds and the limit, as run.sh read them from
the saved channel), nothing else asked but the channel sheet's warning of the same limit and Exit's
question to save, and no file of the configuration changed.

Usage: check_limit.py SCRIPT ARTIFACTS
ARTIFACTS holds the step log, the screenshots, refusal.txt and the hashes of the configuration's files
taken before and after the start (hashes-before.txt, hashes-after.txt).
"""
import pathlib
import re
import sys

import check


def check_refusal(artifacts):
    refusal = re.compile(re.escape((artifacts / "refusal.txt").read_text().strip()).replace(
        re.escape("[0-9]+"), "[0-9]+"))
    boxes = [line for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
             if line.split(None, 1)[1:] and line.split(None, 1)[1].startswith("box ")]
    refused = [line for line in boxes if "This configuration can not be saved." in line]
    if len(refused) != 1 or not refusal.search(refused[0]):
        check.fail("%d refusals of the save, one expected naming /%s/: %s" % (len(refused), refusal.pattern, refused))
    # Nothing else asked but the warning of the channel's sheet and Exit's question to save (answered No).
    warnings = [line for line in boxes if line not in refused and "Save modifications" not in line]
    if len(warnings) != 1 or not refusal.search(warnings[0]):
        check.fail("the sheet's warning of the limit, and no other box, expected: %s" % warnings)


def check_same_files(artifacts):
    if (artifacts / "hashes-before.txt").read_text() != (artifacts / "hashes-after.txt").read_text():
        check.fail("the refused save changed the configuration (hashes-before.txt, hashes-after.txt)")


def main():
    script, artifacts = (pathlib.Path(a) for a in sys.argv[1:3])
    return check.run_phase_checks("check_limit", script, artifacts,
                                  [lambda: check_refusal(artifacts), lambda: check_same_files(artifacts)])


if __name__ == "__main__":
    sys.exit(main())
