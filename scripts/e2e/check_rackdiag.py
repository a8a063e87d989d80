#!/usr/bin/env python3
"""What rackdiag.e2e showed and sent (phase-rackdiag.sh): on the rack-optimised adapter's Diagnostic
page, the module's rack-optimised entry shows its own status rows and leaves the connection rows empty
(the script waited for the reason); the scanner received the entry's status reads (class 0x302 is the
local slaves', 0x301 the connections') and nothing that resets or switches counters.

Usage: check_rackdiag.py ARTIFACTS SAVED-FOLDER
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check  # noqa: E402

fail = check.fail


def rows(log, control):
    """The rows (name, value) the list CONTROL showed in the dumps of the step log."""
    shown = {}
    for line in log.splitlines():
        if " dump " in line and re.search(r"#%d in " % control, line):
            texts = [t.strip() for t in re.findall(r'"((?:[^"\\]|\\.)*)"', line)[1:]]
            for name, value in zip(texts, texts[1:]):
                shown.setdefault(name, set()).add(value)
    return shown


def main(argv):
    artifacts = pathlib.Path(argv[1])
    script = pathlib.Path(__file__).with_name("rackdiag.e2e")

    def page():
        shown = rows((artifacts / "steps.log").read_text(encoding="utf-8", errors="replace"), 11173)
        if shown.get("Remote IP Address") != {""}:
            fail("the rack entry's Remote IP Address shows %s, not an empty value" % shown.get("Remote IP Address"))
        status = shown.get("Input Status", set())
        if not status or "" in status:
            fail("the rack entry's own Input Status shows %s, not the value read" % status)

    def received():
        path = artifacts / "scanner.txt"
        lines = path.read_text().splitlines() if path.is_file() else []
        reads = [line for line in lines if re.match(r"service=0x1 class=0x301 instance=0x[1-9a-f]", line)]
        if not reads:
            fail("the scanner never received a status read of a connection: %s" % lines[:20])
        counters = [line for line in lines if line.startswith(("service=0x63 ", "service=0x10 class=0x30"))]
        if counters:
            fail("the scanner received counter requests: %s" % counters)

    return check.run_phase_checks("rackdiag", script, artifacts, [page, received])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
