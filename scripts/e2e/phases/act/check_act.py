#!/usr/bin/env python3
"""Checks the act phase of the end-to-end run: what the plain adapter received from the online windows.

Usage: check_act.py WORK ARTIFACTS RECORD BEFORE
WORK holds the run's HOME; ARTIFACTS the phase's step log and screenshots; RECORD the folder where each
responder wrote the explicit requests it received (plain.txt: one request a line, "service=0x10
class=0xf5 instance=0x1 attribute=0x6 data=..."); BEFORE the snapshot of the saved configuration taken
before the phase (check_online.py snapshot).
"""
import pathlib
import sys

import check
import check_online
from check import fail

SCREENSHOTS = ["01-parameter-refused", "02-parameter-sent", "03-parameter-received", "04-ping",
               "05-port-written", "06-explicit-get", "07-explicit-set", "08-explicit-repeated"]

# The EDS parameter "Input Filter" of the plain adapter, and what the steps give it.
PARAM = "class=0xf instance=0x2 attribute=0x1"
PARAM_SENT = "0x10 %s data=1900" % PARAM  # 25 ms, UINT, little-endian
PARAM_REFUSED = "data=f401"  # 500 ms, out of the range 0-100: never sent


def cip_string(text):
    data = len(text).to_bytes(2, "little") + text.encode()
    return (data + (b"\x00" if len(text) % 2 else b"")).hex()


def requests(record):
    """The requests the plain adapter received, each as "SERVICE rest", in order."""
    lines = []
    for line in (record / "plain.txt").read_text().splitlines():
        fields = line.split(" ", 1)
        if len(fields) != 2 or not fields[0].startswith("service="):
            fail("plain.txt: a line that is no request: %r" % line)
            continue
        lines.append(fields[0][len("service="):] + " " + fields[1])
    return lines


def check_received(record):
    got = requests(record)

    def count(prefix):
        return sum(1 for line in got if line.startswith(prefix))

    # Online Parameters: three synchronisations read the parameter; the send wrote 25 once; the refused
    # 500 never left the program.
    if count("0xe " + PARAM + " data=") < 3:
        fail("the adapter was asked its parameter %d times, not at least 3 (three synchronisations)"
             % count("0xe " + PARAM))
    if count(PARAM_SENT) != 1:
        fail("the adapter received the parameter value 25 %d times, not once: %s"
             % (count(PARAM_SENT), [line for line in got if PARAM in line and line.startswith("0x10")]))
    if any(PARAM_REFUSED in line for line in got):
        fail("the refused parameter value 500 reached the adapter")
    # Port Configuration with "Device Name" chosen: the host name alone, as the CIP string typed.
    host = "0x10 class=0xf5 instance=0x1 attribute=0x6 data=" + cip_string("cell7")
    if count(host) != 1:
        fail("the adapter received the host name \"cell7\" %d times, not once" % count(host))
    others = [line for line in got if line.startswith("0x10 class=0xf5") or line.startswith("0x10 class=0xf6")]
    if others != [host]:
        fail("port settings written other than the host name: %s" % others)
    # Explicit messages: the identity's product name read once by hand; the vendor attribute written
    # with its two data bytes once by hand, then again by the repeated mode.
    if count("0xe class=0x1 instance=0x1 attribute=0x7 data=") != 1:
        fail("the explicit Get_Attribute_Single of the product name reached the adapter %d times, not once"
             % count("0xe class=0x1 instance=0x1 attribute=0x7 data="))
    written = count("0x10 class=0x300 instance=0x1 attribute=0x2 data=0102")
    if written < 2:
        fail("the explicit Set_Attribute_Single with data 01 02 reached the adapter %d times, not at "
             "least twice (once, then repeated)" % written)


def check_taken(artifacts):
    """After the adapter's value was taken, the Online Parameters list shows it (the script's dump)."""
    rows = [line for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
            if " dump " in line and "#13605" in line and '"Input Filter"' in line]
    if not rows or '"Input Filter" "25" "ms"' not in rows[-1]:
        fail("the Online Parameters list does not show the adapter's 25 ms: %s" % (rows[-1:] or "no row"))


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    work, artifacts, record, before = (pathlib.Path(a) for a in sys.argv[1:])
    script = pathlib.Path(__file__).with_name("act.e2e")
    saved = check.SCREENSHOTS
    check.SCREENSHOTS = SCREENSHOTS
    for step in (lambda: check.check_steps(artifacts, script), lambda: check.check_screenshots(artifacts),
                 lambda: check_received(record), lambda: check_taken(artifacts),
                 lambda: check_online.check_unchanged(work, before, "act")):
        try:
            step()
        except (OSError, ValueError) as e:
            fail(str(e))
    check.SCREENSHOTS = saved
    print("check: act %s" % ("FAILED" if check.failures else "passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
