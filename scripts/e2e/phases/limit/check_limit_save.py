#!/usr/bin/env python3
"""Checks the limit phase's save under a connection limit other than 128: the connections' health table
that opens the module's input image has one bit a connection the limit allows, ceil(limit / 8) bytes.
Field by field against the configuration as it was before that save (saved under the limit of 128):
CNFMAST.001's general record starts the inputs after that table and the input image grows or shrinks by
the table's change, every other field of the image's place as it was; Dravo.XSY's module structure opens
with Status ARRAY[0..n-1] OF BYTE, its other members as they were; each connection record (CNFEIPIO.101,
and its copy in Dravo.BIN) has its input moved by the table's change and every other field as it was;
the channel's tree keeps the limit.

Usage: check_limit_save.py SCRIPT ARTIFACTS BEFORE AFTER LIMIT
"""
import pathlib
import subprocess
import sys

import check
import master
import records
import set_channel_limit
import xsy

PLACE = ("input_start", "input_offset", "input_size", "output_offset", "output_size")


def health_bytes(limit):
    return limit // 8 + (1 if limit % 8 else 0)


def check_saved(before, after, limit):
    n = health_bytes(limit)
    old = master.read_master(before / "CNFMAST.001")["general"]
    new = master.read_master(after / "CNFMAST.001")["general"]
    shift = n - old["input_start"]
    if shift == 0:
        check.fail("the limit %d gives the health table of %d bytes the configuration had before" % (limit, n))
    expected = dict((field, old[field]) for field in PLACE)
    expected.update(input_start=n, input_size=old["input_size"] + shift)
    for line in master.mismatches(new, expected, "CNFMAST.001 general record (limit %d)" % limit):
        check.fail(line)
    old_x, new_x = xsy.read_xsy(before / "Dravo.XSY")["structures"], xsy.read_xsy(after / "Dravo.XSY")["structures"]
    for name in ("ST_Dravo_IN", "ST_Dravo_OUT"):
        shown = lambda m: (m["name"], m["element"], m["low"], m["high"], m["size"])
        got = [shown(m) for m in new_x.get(name, [])]
        want = [shown(m) for m in old_x.get(name, [])]
        if name == "ST_Dravo_IN":
            want[:1] = [("Status", "BYTE", 0, n - 1, n)]
        if got != want:
            check.fail("Dravo.XSY structure %s: members (name, element, low, high, bytes) %s, not %s"
                       % (name, got, want))
    before_c, _, _ = records.saved_connections(before)
    after_c, _, problems = records.saved_connections(after)
    for line in problems:
        check.fail(line)
    if len(after_c) != len(before_c):
        check.fail("%d connection records saved, %d before" % (len(after_c), len(before_c)))
    for k, (a, b) in enumerate(zip(before_c, after_c)):
        wanted = dict(a, in_offset=a["in_offset"] + shift)
        for line in records.mismatches(b, wanted, "connection %d (%s)" % (k, a["name"])):
            check.fail(line)
    # The tree's number as the phase's editor reads it (it prints the value of the key).
    saved = subprocess.run([sys.executable, set_channel_limit.__file__, str(after / "EipIOBin.10"),
                            "GEN_MAX_CONNECTIONS"], capture_output=True, text=True).stdout.strip()
    if saved != str(limit):
        check.fail("EipIOBin.10: GEN_MAX_CONNECTIONS is %s, not %d" % (saved, limit))


def main():
    script, artifacts, before, after = (pathlib.Path(a) for a in sys.argv[1:5])
    limit = int(sys.argv[5])
    return check.run_phase_checks("check_limit_save", script, artifacts, [lambda: check_saved(before, after, limit)])


if __name__ == "__main__":
    sys.exit(main())
