#!/usr/bin/env python3
"""Checks the chrome phase: both scripts passed; the window layout written at the first exit holds the
extents the sizing edges were dragged to (the workspace 60 pixels wider, the output bar 40 higher, give
or take the pixel the edge's band centres on) and the next exit writes them again (they came back);
the settings keep the hidden workspace after the first start, shown again after the second, with the
message view's log size, date and level as set in its settings box; the device name box showed the
copied messages pasted, in the order of the descending sort; the module list sorted by its Type column
both ways.

Usage: check_chrome.py ARTIFACTS
ARTIFACTS is the run's artifacts folder: chrome/ and chrome-again/ hold the step logs, screenshots,
and the layouts and settings the phase copied before, between and after the starts.
"""
import pathlib
import re
import sys

import check

SCRIPTS = pathlib.Path(__file__).resolve().parent


def extents(path):
    values = check.read_ini(path)
    return int(values[("LAYOUT", "WORKSPACEWIDTH")]), int(values[("LAYOUT", "OUTPUTHEIGHT")])


def check_layouts(out):
    before = extents(out / "layout-before.ini")
    first = extents(out / "layout-first.ini")
    again = extents(out / "layout-again.ini")
    grown = (first[0] - before[0], first[1] - before[1])
    if not (59 <= grown[0] <= 61 and 39 <= grown[1] <= 42):
        check.fail("the bars grew by %s, not about (60, 40): %s -> %s" % (grown, before, first))
    if again != first:
        check.fail("the next start did not keep the extents: %s, then %s" % (first, again))


def check_settings(out):
    first = check.read_ini(out / "settings-first.ini")
    again = check.read_ini(out / "settings-again.ini")
    wanted = [(first, "SHOW_WORKSPACE", "0"), (again, "SHOW_WORKSPACE", "1"),
              (first, "MAXIMUM_LOG_FILE_SIZE", "4321"), (first, "ADD_DATE_TO_MESSAGES", "1"),
              (first, "ADD_LEVEL_TO_MESSAGES", "1")]
    for values, key, value in wanted:
        got = values.get(("GENERAL_PARAMETERS", key))
        if got != value:
            check.fail("settings: %s=%s, not %s" % (key, got, value))


def check_pasted(out):
    # The box takes 14 characters: the copied rows "Normal mode", "Advanced Mode" (descending), cut.
    log = (out / "steps.log").read_text(encoding="utf-8", errors="replace")
    pasted = {re.sub(r"\r?\n", "\n", text)
              for text in re.findall(r'dump +QLineEdit #5297 in "Properties" +"(.*?)"', log, re.S)}
    if pasted != {"Normal mode\nA"}:
        check.fail("the device name box showed %s after the paste, not the copied rows" % sorted(pasted))


def check_module_sort(out):
    # Two clicks on the Type column: ascending, then descending (the dump lists rows, then each cell).
    log = (out / "steps.log").read_text(encoding="utf-8", errors="replace")
    orders = []
    for cells in re.findall(r'dump +QTreeWidget #5364 in "Module Properties" +(.*)', log):
        types = re.findall(r'"([^"]*)"', cells)[::2]
        if not orders or orders[-1] != types:
            orders.append(types)
    ascending = sorted(orders[0], key=str.lower) if orders else []
    if len(ascending) < 2 or orders != [ascending, ascending[::-1]]:
        check.fail("the module list's orders after the clicks: %s" % orders)


def main():
    artifacts = pathlib.Path(sys.argv[1])
    out, again = artifacts / "chrome", artifacts / "chrome-again"
    status = check.run_phase_checks("check_chrome", SCRIPTS / "chrome.e2e", out,
                                    [lambda: check_layouts(out), lambda: check_settings(out),
                                     lambda: check_pasted(out), lambda: check_module_sort(out)],
                                    errors=(KeyError,))
    return check.run_phase_checks("check_chrome again", SCRIPTS / "chrome-again.e2e", again, []) or status


if __name__ == "__main__":
    sys.exit(main())
