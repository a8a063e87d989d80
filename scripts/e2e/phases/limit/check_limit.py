#!/usr/bin/env python3
"""Checks the limit phase: the save of a configuration over its connection limit was refused with the
message naming the connections it holds (more than the limit of one) and the limit, nothing else asked
but the channel sheet's warning of the limit and Exit's question to save, and no file of the
configuration changed.

Usage: check_limit.py SCRIPT ARTIFACTS
ARTIFACTS holds the step log, the screenshots and the hashes of the configuration's files taken before
and after the run (hashes-before.txt, hashes-after.txt).
"""
import pathlib
import re
import sys

import check

REFUSAL = re.compile(r"Your configuration contains currently (\d+) connections\. "
                     r"You can not have more than (\d+) connections in a configuration\.")


def check_refusal(artifacts):
    boxes = [line for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
             if line.split(None, 1)[1:] and line.split(None, 1)[1].startswith("box ")]
    refused = [REFUSAL.search(line) for line in boxes if "This configuration can not be saved." in line]
    if len(refused) != 1 or refused[0] is None:
        check.fail("%d refusals of the save over the connection limit, one expected: %s" % (len(refused), boxes))
    elif int(refused[0].group(2)) != 1 or int(refused[0].group(1)) <= 1:
        check.fail("the refusal names %s connections for a limit of %s" % refused[0].groups())
    # Nothing else asked but the warning of the channel's sheet and Exit's question to save (answered No).
    for line in boxes:
        if not REFUSAL.search(line) and "Save modifications" not in line:
            check.fail("another box came up: " + line.strip())


def check_same_files(artifacts):
    if (artifacts / "hashes-before.txt").read_text() != (artifacts / "hashes-after.txt").read_text():
        check.fail("the refused save changed the configuration (hashes-before.txt, hashes-after.txt)")


def main():
    script, artifacts = (pathlib.Path(a) for a in sys.argv[1:3])
    return check.run_phase_checks("check_limit", script, artifacts,
                                  [lambda: check_refusal(artifacts), lambda: check_same_files(artifacts)])


if __name__ == "__main__":
    sys.exit(main())
