#!/usr/bin/env python3
"""Checks the modread phase: Read Network read the modular adapter's rack through its backplane (its
backplane object once, then each module's identity routed to slots 1 to 3) and the query adapter's
through its modular query (once); the wizard catalogued the query module under its external identifier;
the two devices inserted from the network tree are saved with the racks and modules read, the modular
adapter's over the configured device of its address.

Usage: check_modread.py ARTIFACTS RECORD CONFIGURATION LIBRARY
RECORD holds what each responder received (modular.txt, generic.txt: one request a line, "service=0x1
class=0x68 instance=0x1 attribute=- data=").
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

import check
import check_reopen
import records

SCRIPT = pathlib.Path(__file__).with_name("modread.e2e")


def lines(path):
    return path.read_text().splitlines() if path.is_file() else []


def check_received(record):
    modular = lines(record / "modular.txt")
    if modular.count("service=0x1 class=0x68 instance=0x1 attribute=- data=") != 1:
        check.fail("the modular adapter's backplane was not read once")
    # Get_Attributes_All of the Identity object (01 02 20 01 24 01) in an Unconnected_Send, routed by
    # port 1 to the slot (the route's last byte).
    routed = sorted(line[-2:] for line in modular
                    if line.startswith("service=0x52 class=0x6 ") and "010220012401" in line)
    if routed != ["01", "02", "03"]:
        check.fail("the modules' identities were read on slots %s, not 01 to 03" % routed)
    query = [line for line in lines(record / "generic.txt")
             if line == "service=0xe class=0x4 instance=0x66 attribute=0x3 data="]
    if len(query) != 1:
        check.fail("the query adapter received its modular query %d times, not once" % len(query))


def check_network_tree(artifacts):
    """The network tree as dumped after Read Network (its pictures line names every item, in tree
    order): each rack with the modules read in its slots, slot 00 the adapter itself."""
    log = (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
    line = next((line for line in log if ' dump ' in line and 'pictures: "EtherNet/IP Network ' in line), "")
    items = [re.sub(r" \[picture \d+\]$", "", text) for text in re.findall(r'"([^"]*)"', line)]
    for rack, modules in (("E2E Rack", ["E2E Modular Adapter", "Slot Module 1", "Slot Module 2", "Slot Module 3"]),
                          ("E2E Query Rack", ["E2E Query Adapter", "Query Module", "[Empty]",
                                              "Unknow module(ExternalID = 2F 00 99 00).", "[Empty]"])):
        at = items.index(rack) + 1 if rack in items else len(items)
        if items[at:at + len(modules)] != modules:
            check.fail("the network tree shows %r under %s, not %r" % (items[at:at + len(modules)], rack, modules))


def check_chassis_page(artifacts):
    """The query adapter's Chassis page, in its insertion sheet: the chassis and the modules read."""
    shown = {widget: texts for widget, title, texts in check_reopen.dumped(artifacts) if title == "E2E Query Adapter"}
    if shown.get("QComboBox #11134") != ["E2E Query Rack"]:
        check.fail("the Chassis page's chassis is %r, not the query rack" % shown.get("QComboBox #11134"))
    slots = ["00", "E2E Query Adapter", "01", "Query Module", "02", "[Empty]", "03", "[Empty]", "04", "[Empty]"]
    if shown.get("QTreeWidget #11133") != slots:
        check.fail("the Chassis page's slots are %r" % shown.get("QTreeWidget #11133"))


def check_catalogue(library):
    entries = {e.get("FileName"): e for e in ET.parse(library / "edslist.xml").getroot().iter("File")}
    module = entries.get("002F0007003C0101.eds")
    racks = [r.get("EDS_Name") for r in module.iter("Chassis_Supported")] if module is not None else []
    if module is None or module.get("ExternalID") != "2F 00 3C 00" or racks != ["002F006400050101.eds"]:
        check.fail("edslist.xml does not list the query module by its external identifier in the query rack")
    if "002F000C07D10207.eds" not in entries:
        check.fail("edslist.xml does not list the modular adapter")


def check_saved(configuration):
    listing = configuration / "protocol configuration.lst"
    text = listing.read_bytes().decode("latin-1") if listing.is_file() else ""
    devices = {check.listing_value(body, "Topic Name"): body
               for title, body in check.listing_sections(text).items() if re.fullmatch(r"Device \d+", title)}
    expected = {
        "NetQuery": ("10.78.0.13", "002F006400050101.eds", ["Slot [00]  E2E Query Adapter", "Slot [01]  Query Module",
                     "Slot [02]  [Empty]", "Slot [03]  [Empty]", "Slot [04]  [Empty]"]),
        "NetRack": ("10.78.0.11", "002F006400010101.eds", ["Slot [00]  E2E Modular Adapter", "Slot [01]  Slot Module 1",
                    "Slot [02]  Slot Module 2", "Slot [03]  [Empty]"]),
    }
    for name, (address, rack, slots) in expected.items():
        body = devices.get(name)
        if body is None:
            check.fail("protocol configuration.lst has no device %s" % name)
            continue
        chassis = body[next((i for i, line in enumerate(body) if line.strip() == "Chassis"), len(body)):]
        got = (check.listing_value(body, "IP Address"), check.listing_value(chassis, "EDS File"),
               [line.strip() for line in body if line.strip().startswith("Slot [")])
        if got != (address, rack, slots):
            check.fail("protocol configuration.lst: %s is %r, not %r" % (name, got, (address, rack, slots)))
    # Their connections as the descriptions of the adapters and of the modules read give them.
    query = dict(vendor=47, product_type=12, product_code=2002, major=2, minor=7, out_size=2, in_size=2)
    query_module = dict(vendor=47, product_type=7, product_code=60, major=1, minor=1, out_size=0, in_size=2)
    records.check_saved(configuration, {
        "NetQuery": [records.owner(**query), records.owner(**query_module)],
        "NetRack": [records.owner(**records.MODULAR), records.owner(**records.MODULE_IN),
                    records.owner(**records.MODULE_OUT)]}, check.fail)
    at_rack = [name for name, body in devices.items() if check.listing_value(body, "IP Address") == "10.78.0.11"]
    if at_rack != ["NetRack"]:
        check.fail("protocol configuration.lst: the devices at 10.78.0.11 are %r, not NetRack alone" % at_rack)


def main():
    artifacts, record, configuration, library = (pathlib.Path(a) for a in sys.argv[1:5])
    return check.run_phase_checks("check_modread", SCRIPT, artifacts, [
        lambda: check_received(record), lambda: check_network_tree(artifacts), lambda: check_chassis_page(artifacts),
        lambda: check_catalogue(library), lambda: check_saved(configuration)],
        errors=(ET.ParseError,))


if __name__ == "__main__":
    sys.exit(main())
