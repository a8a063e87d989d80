#!/usr/bin/env python3
"""Checks the library2 phase: the device-type combo showed the modules and chassis alone, then every
node, and its last choice is stored in the library's "option.ini"; the EDS File page's button copied the
library's file into the library's "temp" folder; the wizard listed the file that is no description and
the one already in the library as not added, another major revision of that product as added under a
name with its revision, and its Cancel left the library folder and catalogue as they were; Delete on a
device-type folder took its entries, and only them, out of the catalogue; the network insertion left by Cancel gave the configured device of that address back, saved as it
was.

Usage: check_library2.py ARTIFACTS LIBRARY
ARTIFACTS holds the played script, its step log, the catalogue as it was before (edslist-before.xml), the
library folder's listing before (library-before.txt) and the configuration's listing file before and
after (listing-before.lst, listing-after.lst).
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

import check
import check_reopen

PLAIN = "002F000C03E90207.eds"
DEVICES, MODULES = "EtherNet/IP Devices", "Modules and Chassis"


def check_combo(artifacts, library):
    """The library tree as dumped after each choice of the combo (its two top groups)."""
    trees = [texts for widget, title, texts in check_reopen.dumped(artifacts)
             if widget.endswith("QTreeWidget #59648") and (DEVICES in texts or MODULES in texts)]
    if len(trees) < 2:
        return check.fail("the library tree was not dumped after both combo choices: %r" % trees)
    shown = [(DEVICES in texts, MODULES in texts) for texts in trees[:2]]
    if shown != [(False, True), (True, True)]:
        check.fail("the library tree showed (devices, modules) %r, not modules alone then both" % shown)
    choice = check.read_ini(library / "option.ini").get(("OPTION", "CHOICE"))
    if choice != "2":
        check.fail("option.ini stores the choice %r, not 2 (every node)" % choice)


def check_viewed(library):
    view = library / "temp" / (PLAIN[:-4].upper() + ".txt")
    if not view.is_file() or view.read_bytes() != (library / PLAIN).read_bytes():
        check.fail("%s is not a copy of the library's %s" % (view, PLAIN))


def catalogued(path):
    return sorted(sorted(e.attrib.items()) for e in ET.parse(path).getroot().iter("File"))


def check_wizard(artifacts, library):
    rows = [texts for widget, title, texts in check_reopen.dumped(artifacts)
            if widget.endswith("#11124") and title == "EDS Management"]
    if not rows:
        return check.fail("the wizard's list was not dumped")
    # The refused file's row has no product name, and the dump leaves empty cells out: the status
    # follows the product name where there is one.
    # The two major revisions of the product are told apart by their names.
    texts = rows[0]
    status = lambda name: texts[texts.index(name) + 1] if name in texts[:-1] else None
    if status("Tarvic Test Adapter Revision 2.7") != "EDS already in the device library.":
        check.fail("the description already in the library is listed as %r" % status("Tarvic Test Adapter Revision 2.7"))
    if not (status("Tarvic Test Adapter Revision 3.7") or "").startswith("Correctly added."):
        check.fail("the other major revision is listed as %r" % status("Tarvic Test Adapter Revision 3.7"))
    refused = [t for t in texts if t.endswith("The EDS file is not added.")]
    if len(refused) != 1 or "E2ENotADescription.eds" not in refused[0]:
        check.fail("the file that is no description is listed as %r" % refused)
    before = (artifacts / "library-before.txt").read_text().split()
    after = sorted(p.name for p in library.iterdir())
    added = [n for n in after if n not in before and n not in ("temp", "option.ini")]
    if added:
        check.fail("the cancelled wizard left %r in the library folder" % added)
    # The catalogue lost the device-type folder's entries (the vendor's communications adapters) and
    # nothing else: the cancelled wizard changed nothing in it.
    deleted = lambda e: ("VendCode", "47") in e and ("ProdType", "12") in e and ("EDS_Type", "2") in e
    before, after = catalogued(artifacts / "edslist-before.xml"), catalogued(library / "edslist.xml")
    if not any(deleted(e) for e in before) or after != [e for e in before if not deleted(e)]:
        check.fail("the catalogue is not the one before without the deleted device-type folder: %r" % after)


def device_sections(listing):
    text = listing.read_bytes().decode("latin-1") if listing.is_file() else ""
    # A section's lines without the rule that closes it (the last section has none).
    return {check.listing_value(lines, "Topic Name"): [l for l in lines if l.strip("-").strip()]
            for title, lines in check.listing_sections(text).items() if title.startswith("Device ")}


def check_restored(artifacts):
    # The last two dumps: while the replacement's sheet shows, the configured device is out; after its
    # Cancel, back among the devices in their order.
    channel = [texts for widget, title, texts in check_reopen.dumped(artifacts) if texts and texts[0].startswith("Module ")]
    if len(channel) < 2 or any("Plain  Tarvic Test Adapter" in t for t in channel[-2]):
        check.fail("the configured device of the address was not taken out while its replacement's sheet showed")
    devices = [t for t in channel[-1] if re.match(r"\[\d{3}\] ", t)] if channel else []
    if not any("Plain  Tarvic Test Adapter" in t for t in devices) or devices != sorted(devices):
        check.fail("after the Cancel the channel's devices are %r: the configured device not back in its place" % devices)
    before, after = device_sections(artifacts / "listing-before.lst"), device_sections(artifacts / "listing-after.lst")
    if "Plain" not in after or after["Plain"] != before.get("Plain"):
        check.fail("the configured device Plain is not saved as it was before the cancelled insertion")
    at = [name for name, lines in after.items() if check.listing_value(lines, "IP Address") == "10.78.0.12"]
    if at != ["Plain"]:
        check.fail("the devices at 10.78.0.12 are %r, not Plain alone" % at)


def main():
    artifacts, library = (pathlib.Path(a) for a in sys.argv[1:3])
    return check.run_phase_checks("check_library2", artifacts / "library2.e2e", artifacts, [
        lambda: check_combo(artifacts, library), lambda: check_viewed(library),
        lambda: check_wizard(artifacts, library), lambda: check_restored(artifacts)],
        (ET.ParseError,))


if __name__ == "__main__":
    sys.exit(main())
