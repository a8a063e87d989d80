#!/usr/bin/env python3
"""Checks the network phase: Insert and Replace All left the channel with the three detected devices alone,
numbered by their addresses' last byte, and the saved configuration holds the device inserted from the
network tree and the one dropped from it, under the names typed in their sheets, with the detected
addresses and the product the detection matched, and no other device but the generic one that Insert and
Replace All brought (the adapter no library file describes, 10.78.0.13).

Usage: check_network.py ARTIFACTS CONFIGURATION
"""
import pathlib
import re
import sys

import check
import check_reopen

SCRIPT = pathlib.Path(__file__).with_name("network.e2e")


def check_replaced_all(artifacts):
    """The channel tree's dump after Insert and Replace All: its device labels."""
    trees = [texts for widget, title, texts in check_reopen.dumped(artifacts)
             if texts and texts[0].startswith("Module ")]
    if not trees:
        return check.fail("the channel tree was not dumped after Insert and Replace All")
    devices = sorted(t for t in trees[0] if re.match(r"\[\d{3}\] ", t))
    wanted = ("[011]   10. 78.  0. 11 ", "[012]   10. 78.  0. 12 ", "[013]   10. 78.  0. 13 ")
    if len(devices) != len(wanted) or not all(d.startswith(w) for d, w in zip(devices, wanted)):
        check.fail("after Insert and Replace All the channel holds %r, not the three detected devices" % devices)


def check_saved(configuration):
    listing = configuration / "protocol configuration.lst"
    text = listing.read_bytes().decode("latin-1") if listing.is_file() else ""
    devices = {check.listing_value(lines, "Topic Name"): lines
               for title, lines in check.listing_sections(text).items() if re.fullmatch(r"Device \d+", title)}
    expected = {"NetPlain": ("TarvicTestAdapter", "10.78.0.12", "12"),
                "NetDrop": ("TarvicTestAdapter", "10.78.0.11", "11")}
    # The generic device, whatever name Replace All gave it, is the third detected one.
    devices = {name: lines for name, lines in devices.items()
               if name in expected or check.listing_value(lines, "IP Address") != "10.78.0.13"}
    if sorted(devices) != sorted(expected):
        check.fail("protocol configuration.lst: the devices are %r, not %r" % (sorted(devices), sorted(expected)))
    for name, wanted in expected.items():
        lines = devices.get(name)
        got = lines and tuple(check.listing_value(lines, key) for key in ("Product Name", "IP Address", "Device Number"))
        if got != wanted:
            check.fail("protocol configuration.lst: device %s is %r, not %r" % (name, got, wanted))


def main():
    artifacts, configuration = (pathlib.Path(a) for a in sys.argv[1:3])
    return check.run_phase_checks("check_network", SCRIPT, artifacts, [
        lambda: check_replaced_all(artifacts), lambda: check_saved(configuration)])


if __name__ == "__main__":
    sys.exit(main())
