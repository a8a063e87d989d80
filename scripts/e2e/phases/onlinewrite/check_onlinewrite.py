#!/usr/bin/env python3
"""Checks the onlinewrite phase of the end-to-end run: what the adapters received from the device sheets
and Online Action, and that nothing saved changed.

Usage: check_onlinewrite.py WORK ARTIFACTS RECORD BEFORE
WORK holds the run's HOME; ARTIFACTS the phase's step log and screenshots; RECORD the folder where each
responder wrote the explicit requests it received (ROLE.txt: one request a line, "service=0x10
class=0xf5 instance=0x1 attribute=0x6 data=..."); BEFORE the snapshot of the saved configuration taken
before the phase (check_online.py snapshot).
"""
import pathlib
import sys

import check
import check_online
from check import fail
from check_act import cip_string


def wire_address(text):
    return bytes(reversed([int(x) for x in text.split(".")])).hex()


# The plain adapter's port settings as the page read them (responder.py: static address, no DNS switch,
# auto-negotiation), with the domain name typed over "lab.example".
LINK = "0x10 class=0xf6 instance=0x1 attribute=0x6 data=01000000"  # auto-negotiation, no forced speed
CONTROL = "0x10 class=0xf5 instance=0x1 attribute=0x3 data=00000000"  # static address, DNS off
HOST = "0x10 class=0xf5 instance=0x1 attribute=0x6 data=" + cip_string("plain")
INTERFACE = ("0x10 class=0xf5 instance=0x1 attribute=0x5 data=" + wire_address("10.78.0.12")
             + wire_address("255.255.255.0") + wire_address("0.0.0.0") * 3 + cip_string("plant.example"))
# Set Values with Physical Interface chosen, then Set All Values in its order.
PLAIN_WRITES = [LINK, CONTROL, HOST, INTERFACE, LINK]

# The modular adapter's text parameter "Station Label".
LABEL = "class=0xf instance=0x3 attribute=0x1"


def requests(record, role):
    """The requests a role received, each as "SERVICE rest", in order."""
    lines = []
    path = record / ("%s.txt" % role)
    for line in (path.read_text().splitlines() if path.is_file() else []):
        fields = line.split(" ", 1)
        if len(fields) != 2 or not fields[0].startswith("service="):
            fail("%s.txt: a line that is no request: %r" % (role, line))
            continue
        lines.append(fields[0][len("service="):] + " " + fields[1])
    return lines


def check_plain(record):
    got = requests(record, "plain")
    # Every write the plain adapter received is one of its port settings, in the order the page sends them.
    writes = [line for line in got if line.startswith("0x10 ")]
    if writes != PLAIN_WRITES:
        fail("the plain adapter's writes are not the port settings of Set Values (Physical Interface) then "
             "Set All Values:\n  got      %s\n  expected %s" % (writes, PLAIN_WRITES))
    # The reset went to the pasted address, where nothing answers.
    resets = [line for line in got if line.startswith("0x5 ")]
    if resets:
        fail("the plain adapter was reset, not the pasted address: %s" % resets)
    # Online Action's typed path reached the adapter once (the identity's vendor id).
    typed = [line for line in got if line.startswith("0xe class=0x1 instance=0x1 attribute=0x1 ")]
    if len(typed) != 1:
        fail("the typed path 20 01 24 01 30 01 reached the plain adapter %d times, not once" % len(typed))


# The generic adapter refuses them all (e2e-netns.sh): each part is still tried once, in the same order.
GENERIC_WRITES = [CONTROL, "0x10 class=0xf5 instance=0x1 attribute=0x6 data=" + cip_string("generic"),
                  "0x10 class=0xf5 instance=0x1 attribute=0x5 data=" + wire_address("10.78.0.13")
                  + wire_address("255.255.255.0") + wire_address("0.0.0.0") * 3 + cip_string("lab.example"),
                  LINK]


def check_generic(record):
    writes = [line for line in requests(record, "generic") if line.startswith("0x10 ")]
    if writes != GENERIC_WRITES:
        fail("the generic adapter's writes are not one try of each port setting (Set All Values):\n"
             "  got      %s\n  expected %s" % (writes, GENERIC_WRITES))


def check_modular(record):
    """Synchronize read the text parameter once and, a text never differing, wrote nothing."""
    got = requests(record, "modular")
    if sum(1 for line in got if line.startswith("0xe %s " % LABEL)) != 1:
        fail("the modular adapter's text parameter was not read once: %s" % [l for l in got if LABEL in l])
    writes = [line for line in got if line.startswith("0x10 ")]
    if writes:
        fail("the modular adapter received writes: %s" % writes)


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    work, artifacts, record, before = (pathlib.Path(a) for a in sys.argv[1:])
    return check.run_phase_checks("check: onlinewrite", pathlib.Path(__file__).with_name("onlinewrite.e2e"),
                                  artifacts, [lambda: check_plain(record), lambda: check_generic(record),
                                              lambda: check_modular(record),
                                              lambda: check_online.check_unchanged(work, before, "onlinewrite")])


if __name__ == "__main__":
    sys.exit(main())
