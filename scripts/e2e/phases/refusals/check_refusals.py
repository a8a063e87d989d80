#!/usr/bin/env python3
"""Checks the refusals phase: the script passed, no box asked to save (nothing was changed: cancelled
sheets, refused input and a delete answered No leave the configuration as it was), each refused RPI was
told once, Space on an empty slot gave no error, and every file of the saved configuration kept its bytes.

Usage: check_refusals.py SCRIPT ARTIFACTS
ARTIFACTS holds the step log, the screenshots and the hashes of the configuration's files taken before
and after the run (hashes-before.txt, hashes-after.txt).
"""
import pathlib
import sys

import check


def check_no_save_question(artifacts):
    for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines():
        fields = line.split(None, 1)
        if len(fields) == 2 and fields[1].startswith("box ") and "save" in fields[1].lower():
            check.fail("the configuration was taken as modified: " + line.strip())


def check_boxes_once(artifacts):
    """Each refused RPI is told once: on Return, not again when the editor is left."""
    log = (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
    for value in ("2.5", "0.5"):
        told = sum(1 for line in log if '"%s is not a whole number' % value in line and '" -> ' in line)
        if told != 1:
            check.fail("the refusal of the RPI %s was told %d times" % (value, told))


def check_no_error(artifacts):
    for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines():
        if "Error analyzing file" in line:
            check.fail("an empty slot's Space ended in an error: " + line.strip())


def check_same_files(artifacts):
    before = (artifacts / "hashes-before.txt").read_text()
    after = (artifacts / "hashes-after.txt").read_text()
    if not before.strip():
        check.fail("no saved files to compare")
    elif before != after:
        check.fail("the saved configuration changed:\n" + after)


def main():
    script, artifacts = (pathlib.Path(a) for a in sys.argv[1:3])
    check.SCREENSHOTS[:] = [line.split()[1] for line in script.read_text().splitlines()
                            if line.startswith("shot ") and len(line.split()) > 1]
    for step in [lambda: check.check_steps(artifacts, script), lambda: check.check_screenshots(artifacts),
                 lambda: check_no_save_question(artifacts), lambda: check_boxes_once(artifacts),
                 lambda: check_no_error(artifacts), lambda: check_same_files(artifacts)]:
        try:
            step()
        except (OSError, ValueError, IndexError) as e:
            check.fail(str(e))
    print("check_refusals: %s" % ("FAILED" if check.failures else "passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
