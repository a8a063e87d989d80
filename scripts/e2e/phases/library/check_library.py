#!/usr/bin/env python3
"""Checks the library phase: the wizard listed its two files as added and sorted them by product name
descending at the first click on that column, the file viewed was copied into the library's "temp" folder,
the two devices inserted from the library are in the saved configuration with their products and
addresses, the vendor folder's delete took its devices out of the catalogue (their files stay), and the
plain adapter's own description was catalogued again.

Usage: check_library.py ARTIFACTS LIBRARY CONFIGURATION
ARTIFACTS holds the played script, its step log and the catalogue as it was before (edslist-before.xml).
"""
import pathlib
import sys
import xml.etree.ElementTree as ET

import check
import check_reopen

PLAIN, SPARE = "002F000C03E90207.eds", "002F000C03EA0207.eds"


def check_wizard_list(artifacts):
    """The wizard's list, dumped before and after the click on "Product Name": each row's product name
    is every eighth text (eight columns)."""
    lists = [texts for widget, title, texts in check_reopen.dumped(artifacts)
             if widget.endswith("#11124") and title == "EDS Management"]
    if len(lists) < 2:
        return check.fail("the wizard's list was not dumped twice: %r" % lists)
    before, after = lists[0][0::8][:2], lists[-1][0::8][:2]
    if before != ["E2E Spare Adapter", "Tarvic Test Adapter"] or after != before[::-1]:
        check.fail("the wizard's rows %r did not turn to descending %r at the column click" % (before, after))
    if any(not status.startswith("Correctly added.") for status in lists[0][1::8][:2]):
        check.fail("the wizard did not add both files: %r" % lists[0][1::8][:2])


def catalogued(path):
    return [e.attrib for e in ET.parse(path).getroot().iter("File")]


def check_library_folder(artifacts, library):
    view = library / "temp" / "E2EPLAINADAPTERREVISION.txt"
    if not view.is_file() or "Revision = 1.1;" not in view.read_text(encoding="latin-1"):
        check.fail("no viewed copy of the other file version in %s" % view)
    plain, spare = library / PLAIN, library / SPARE
    if not plain.is_file() or "Revision = 1.0;" not in plain.read_text(encoding="latin-1"):
        check.fail("%s is not the plain adapter's own description, added again" % plain)
    if not spare.is_file() or '"E2E Spare Adapter"' not in spare.read_text(encoding="latin-1"):
        check.fail("the new product's file %s is not in the library folder" % spare)
    before, after = catalogued(artifacts / "edslist-before.xml"), catalogued(library / "edslist.xml")
    # The vendor folder held the devices (EDS type 2) of vendor 47; the modules and chassis stay.
    deleted = lambda e: e.get("VendCode") == "47" and e.get("EDS_Type") == "2"
    names = [e.get("FileName") for e in after]
    kept = [e.get("FileName") for e in before if not deleted(e)]
    if [n for n in kept if n not in names]:
        check.fail("the delete took more than the vendor's devices: %r lost" % [n for n in kept if n not in names])
    left = [e.get("FileName") for e in after if deleted(e) and e.get("FileName") != PLAIN]
    if left:
        check.fail("devices of the deleted vendor folder are still catalogued: %r" % left)
    plain_entries = [e for e in after if e.get("FileName") == PLAIN]
    if len(plain_entries) != 1 or plain_entries[0].get("Revision") != "1.0":
        check.fail("the plain adapter added again is not catalogued once with file revision 1.0: %r" % plain_entries)


def check_configuration(configuration):
    listing = configuration / "protocol configuration.lst"
    text = listing.read_bytes().decode("latin-1") if listing.is_file() else ""
    devices = {check.listing_value(lines, "Topic Name"): lines
               for title, lines in check.listing_sections(text).items() if title.startswith("Device ")}
    expected = {"LibPlain": ("TarvicTestAdapter", "10.78.0.21", PLAIN),
                "LibSpare": ("E2ESpareAdapter", "10.78.0.22", SPARE)}
    for name, (product, address, eds) in expected.items():
        lines = devices.get(name)
        got = lines and tuple(check.listing_value(lines, key) for key in ("Product Name", "IP Address", "EDS File"))
        if got != (product, address, eds):
            check.fail("protocol configuration.lst: device %s is %r, not %r" % (name, got, (product, address, eds)))
    if not (configuration / "EDS" / SPARE).is_file():
        check.fail("the configuration's EDS folder has no %s" % SPARE)


def main():
    artifacts, library, configuration = (pathlib.Path(a) for a in sys.argv[1:4])
    return check.run_phase_checks("check_library", artifacts / "library.e2e", artifacts, [
        lambda: check_wizard_list(artifacts), lambda: check_library_folder(artifacts, library),
        lambda: check_configuration(configuration)], (ET.ParseError,))


if __name__ == "__main__":
    sys.exit(main())
