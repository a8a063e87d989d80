#!/usr/bin/env python3
"""Checks the keyboard phase: the script passed (each sheet that Up, Down and Space were to open after
a dialog closed did open) and every key after a dialog reached the channel tree, not nothing.

Usage: check_keyboard.py SCRIPT ARTIFACTS
ARTIFACTS holds the step log and the screenshots.
"""
import pathlib
import sys

import check


def check_keys_reached_the_tree(artifacts):
    lines = [line for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
             if "keys go to " in line]
    if not lines:
        check.fail("no key was logged with its target")
    for line in lines:
        if line.rstrip().endswith("keys go to nothing"):
            check.fail("a key reached nothing: " + line.strip())


def main():
    script, artifacts = (pathlib.Path(a) for a in sys.argv[1:3])
    return check.run_phase_checks("check_keyboard", script, artifacts,
                                  [lambda: check_keys_reached_the_tree(artifacts)])


if __name__ == "__main__":
    sys.exit(main())
