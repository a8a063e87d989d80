#!/usr/bin/env python3
"""The configure phase's checks: what the first session left behind (configurations, the wizard's and
the imported library, the saved channel's block files, image, listings and exports).

Usage: check_configure.py WORK ARTIFACTS
WORK holds the run's HOME (home/) and registry store; ARTIFACTS the step log and screenshots.
"""
import pathlib
import re
import sys
import zlib

import check
import image
import listing
import master
import records
import xsy
from records import RecordError
from check import DEVICES, check_block_file, check_screenshots, check_steps, fail, listing_sections, \
    listing_value, read_ini, u16, u32

SCREENSHOTS = ["01-splash", "02-main-window", "03-configuration-manager", "04-manager-with-e2e",
               "05-reloaded", "06-add-module", "07-channel-open", "08-eds-wizard-intro",
               "09-eds-wizard-location", "10-eds-wizard-list", "11-library", "13-plain-adapter-general",
               "14-plain-adapter-connection", "15-chassis", "16-modular-connections", "17-channel-devices",
               "18-module-tcpip", "19-module-snmp", "12-saved"]


def check_configuration(work):
    stored = work / "home/.local/share/tarvic/Config"
    paths = read_ini(stored / "configpath.ini")
    if paths.get(("SYSTEM", "CONFIGPATH")) != "E2E":
        fail("the active configuration is %r, not E2E" % paths.get(("SYSTEM", "CONFIGPATH")))
    for name in ("config01", "E2E"):
        if not (stored / name).is_dir():
            fail("no configuration folder " + name)
    # Each configuration describes itself in "DescCnf.ini": the first start's config01 through the
    # configuration tree, E2E through the Configuration Manager.
    for name, description in (("config01", "Description Configuration config01"), ("E2E", None)):
        desc = read_ini(stored / name / "DescCnf.ini") if (stored / name / "DescCnf.ini").is_file() else {}
        for key in ("CREATE", "MODIF"):
            if not re.fullmatch(r"\d\d\.\d\d\.\d{4}", desc.get(("DESCCNF", key), "")):
                fail("%s/DescCnf.ini: %s is %r, not a date" % (name, key, desc.get(("DESCCNF", key))))
        got = desc.get(("DESCCNF", "DESCRIPTION"))
        if not got or (description and got != description):
            fail("%s/DescCnf.ini: Description is %r" % (name, got))
    log = stored / "E2E/Tarvic.log"
    text = log.read_text(encoding="latin-1") if log.is_file() else ""
    if "Module added" not in text:
        fail("E2E's Tarvic.log does not say the module was added")
    registry = (work / "registry.ini").read_text(encoding="latin-1")
    if '"StoredDataDirectory"="%s/home/.local/share/tarvic"' % work not in registry:
        fail("the registry store does not name the run's stored-data folder")


def check_library(work):
    """The fixture descriptions were imported once each, byte for byte, and listed in "edslist.xml"."""
    import xml.etree.ElementTree as ET
    library = work / "eds-library"
    fixtures = sorted((DEVICES / "base").glob("*.eds"))
    imported = {zlib.crc32(p.read_bytes()): p.name for p in library.glob("*.eds")}
    for fixture in fixtures:
        if zlib.crc32(fixture.read_bytes()) not in imported:
            fail("%s was not imported unchanged" % fixture.name)
    if len(imported) != len(fixtures):
        fail("%d files imported for %d descriptions" % (len(imported), len(fixtures)))
    catalogue = ET.parse(library / "edslist.xml").getroot().iter()
    listed = " ".join((e.text or "") + " " + " ".join(e.attrib.values()) for e in catalogue)
    for name in imported.values():
        if name not in listed:
            fail("edslist.xml does not list " + name)


def check_records(folder):
    """Each connection record, field by field, in CNFEIPIO.101 and Dravo.BIN: the plain adapter's with
    the RPI of 20 ms typed in its sheet, the modular adapter's and its two modules' with what their
    descriptions give; the connections numbered from 1 in the channel's order, their data placed one
    after the other (the input image starts after the 16 bytes of the connections' health bitmap)."""
    expected = {
        1: [records.owner(**records.PLAIN, rpi=20000, station=1, number=1, in_offset=16, out_offset=0)],
        2: [records.owner(**records.MODULAR, station=2, number=2, in_offset=20, out_offset=4),
            records.owner(**records.MODULE_IN, station=2, number=3, in_offset=24, out_offset=8),
            records.owner(**records.MODULE_OUT, station=2, number=4, in_offset=26, out_offset=8)],
    }
    connections = records.check_saved(folder, expected, fail, by_name=False)
    if connections is not None and len(connections) != 4:
        fail("CNFEIPIO.101 holds %d connection records, not 4" % len(connections))


def check_save(work):
    """Ctrl+S left the channel's block files and its image "Dravo.BIN" in the E2E configuration."""
    found = sorted((work / "home").rglob("CNFMAST.001"))
    if len(found) != 1:
        return fail("%d saved CNFMAST.001 found, not 1" % len(found))
    folder = found[0].parent
    for name in ("CNFMAST.001", "CNFSERV.101", "CNFADMIO.101", "CNFEIPIO.101", "CNFEIPEM.101"):
        if (folder / name).is_file():
            check_block_file(folder / name)
        else:
            fail("no saved " + name)
    # Keying left at its default, "Disable Keying": the zero key segment.
    if (folder / "CNFEIPIO.101").is_file() and b"\x34\x04" + bytes(8) not in (folder / "CNFEIPIO.101").read_bytes():
        fail("CNFEIPIO.101: no zero key segment of the default keying")
    check_records(folder)
    check_module(folder)
    picture = folder / "Dravo.BIN"
    data = bytearray(picture.read_bytes()) if picture.is_file() else bytearray()
    if len(data) < 12:
        return fail("Dravo.BIN missing or shorter than its header")
    if u32(data, 4) != len(data):
        fail("Dravo.BIN: length %d at 4, file %d bytes" % (u32(data, 4), len(data)))
    crc = u32(data, 8)
    data[4:12] = bytes(8)
    if zlib.crc32(bytes(data)) & 0xFFFFFFFF != crc:
        fail("Dravo.BIN: the CRC-32 at 8 is not the image's")
    master = (folder / "CNFMAST.001").read_bytes()
    info = 16 + 16 * (master[10] + 1)
    if len(master) > info + 33 and u16(data, 0) != master[info + 32] * 256 + master[info + 33]:
        fail("Dravo.BIN: the word at 0 is not CNFMAST.001's file-info bytes 32 and 33")


# The module as steps.e2e added it (its address, gateway, SNMP managers, communities and authentication
# trap typed, none the board's default; its mask the default, which the refusals phase's broadcast
# address needs), with the plain adapter at 10.78.0.12 as station 1 and the modular adapter at 10.78.0.11
# as station 2. Later phases' checkers take these as what configure left.
MODULE = dict(address="10.78.0.10", mask="255.255.255.0", gateway="10.78.0.1", address_mode=0)
SNMP = dict(manager1="10.78.0.41", manager2="10.78.0.42", set_community="e2e_set", get_community="e2e_get",
            trap_community="e2e_trap", location="", contact="", snmp_flags=1)
# The same as the listing's TCP/IP lines show them.
LISTED = {"Address Mode": "Static", "IP Address": "10.78.0.10", "Gateway Address": "10.78.0.1",
          "Subnet Mask": "255.255.255.0", "SNMP Manager 1": "10.78.0.41", "SNMP Manager 2": "10.78.0.42",
          "SNMP Set Community": "e2e_set", "SNMP Get Community": "e2e_get", "SNMP Trap Community": "e2e_trap",
          "SNMP Authentication Trap": "1", "SNMP Managed": "No"}
# 128 connections: a health table of 16 bytes before the inputs; the plain adapter's 4 bytes each way,
# the rack's 4 + 2 in and 4 + 2 out.
HEALTH = 16
IO = dict(input_start=HEALTH, input_offset=0, output_offset=0, input_size=HEALTH + 4 + 6, output_size=4 + 6)


def check_module(folder):
    """The module's general record and device records of CNFMAST.001, the image's header and device
    blocks (and the image against the block files, field for field), the listing's TCP/IP lines and the
    module's structure in Dravo.XSY, each field with what the session set."""
    try:
        saved = master.read_master(folder / "CNFMAST.001")
    except (OSError, RecordError) as e:
        return fail(str(e))
    general = saved["general"]
    for line in master.mismatches(general, dict(MODULE, header_version=0x0101, **SNMP, **IO), "CNFMAST.001 general record"):
        fail(line)
    stations = [(e["station"], e["in_use"], e["kind"], e["file"]) for e in saved["equipment"]]
    if stations != [(1, 1, 39, "CNFEIPEM.101"), (2, 1, 39, "CNFEIPEM.101")] or saved["dhcp"]:
        fail("CNFMAST.001: device records %s and DHCP entries %s, not stations 1 and 2 and none"
             % (stations, saved["dhcp"]))
    image.check_image(folder, fail, network=MODULE, snmp=SNMP,
                      eip=dict(header_version=0x0101, device_count=2, connection_count=4, assembly_count=0),
                      devices={1: "10.78.0.12", 2: "10.78.0.11"})
    listing.check_tcpip(folder, general, fail, LISTED)
    try:
        exchange = xsy.read_xsy(folder / "Dravo.XSY")
    except (OSError, RecordError) as e:
        return fail(str(e))
    structures = exchange["structures"]
    module_in = structures.get("ST_Dravo_IN", [])
    health = module_in[0] if module_in else {}
    if (health.get("name"), health.get("element"), health.get("low"), health.get("high")) != \
            ("Status", "BYTE", 0, general["input_start"] - 1) or general["input_start"] != HEALTH:
        fail("Dravo.XSY structure ST_Dravo_IN: its health table is %s, not Status ARRAY[0..%d] OF BYTE"
             % (health.get("type"), HEALTH - 1))
    for direction, sizes in (("IN", [HEALTH, 4, 6]), ("OUT", [4, 6])):
        members = structures.get("ST_Dravo_" + direction, [])
        got = [(m["name"], m["size"]) for m in members]
        want = list(zip((["Status"] if direction == "IN" else []) + ["Plain", "Rack"], sizes))
        if got != want:
            fail("Dravo.XSY structure ST_Dravo_%s: members (name, bytes) %s, not %s" % (direction, got, want))
    for v in exchange["variables"]:
        if v["address"] != "%MW0":
            fail("Dravo.XSY variable %s: address %s, not %%MW0" % (v["name"], v["address"]))


def check_listings(folder):
    """The listings written by the save: the channel's, opening with its seven-line head, and the
    items'; and in them what the property sheets set (addresses, RPI, slots)."""
    path = folder / "protocol configuration.lst"
    if not path.is_file():
        return fail("no saved protocol configuration.lst")
    text = path.read_bytes().decode("latin-1")
    head = text.split("\r\n")[:8]
    rule = lambda line: line.startswith("+---") and line.endswith("+")
    if len(head) < 8 or not (rule(head[0]) and rule(head[2]) and rule(head[6])) or \
            not head[1].startswith("| Configuration listing") or not head[3].startswith("| DATE") or \
            not head[4].startswith("| VERSION") or head[5] != "| CONFIGURATION NAME = E2E":
        fail("protocol configuration.lst: not the seven CRLF head lines: %r" % head[:7])
    sections = listing_sections(text)
    expected = {"TCP/IP Information": ("IP Address", "10.78.0.10"),
                "Device 1": ("IP Address", "10.78.0.12"), "Device 2": ("IP Address", "10.78.0.11")}
    for section, (name, value) in expected.items():
        got = listing_value(sections.get(section, []), name)
        if got != value:
            fail("protocol configuration.lst: %s %s is %r, not %s" % (section, name, got, value))
    # The packet rates of each connection, device and the channel, from the records' RPIs (the plain
    # adapter's set to 20 ms).
    rates = listing.check_packet_rates(folder, fail)
    if rates is not None and rates["devices"].get(1, {}).get("connections") != [100.0]:
        fail("protocol configuration.lst: the plain adapter's connection at %r packets a second, not 100 (20 ms "
             "each way)" % rates["devices"].get(1, {}).get("connections"))
    plain, rack = sections.get("Device 1", []), sections.get("Device 2", [])
    if listing_value(plain, "Product Name") != "TarvicTestAdapter" or listing_value(plain, "RPI") != "20ms":
        fail("protocol configuration.lst: Device 1 is not the plain adapter with RPI 20 ms")
    slots = [line.strip() for line in rack if line.strip().startswith("Slot [")]
    if slots != ["Slot [00]  E2E Modular Adapter", "Slot [01]  Slot Module 1", "Slot [02]  Slot Module 2",
                 "Slot [03]  [Empty]"]:
        fail("protocol configuration.lst: the rack's slots are %r" % slots)
    items = folder / "item configuration.lst"
    text = items.read_bytes().decode("latin-1") if items.is_file() else ""
    if "DEVICE NAME    = Plain" not in text or "DEVICE NAME    = Rack" not in text:
        fail("item configuration.lst missing or without the two devices")
    # Each device's block opens with the device's label in the channel tree: its number, its address,
    # its name and its product, as the display options show them by default.
    rule = "\r\n" + "-" * 64 + "\r\n"
    labels = [block.split("\r\n", 1)[0] for block in text.split(rule)[1:] if not block.startswith("\r\n=")]
    expected = {"[001]   10. 78.  0. 12   Plain  Tarvic Test Adapter", "[002]   10. 78.  0. 11   Rack  E2E Modular Adapter"}
    if not labels or not all(labels) or not expected <= set(labels):
        fail("item configuration.lst: the devices' blocks open with %r" % labels)
    return sections


def check_exports(folder, sections):
    """"Dravo.XSY" is well-formed with the module's input and output variables; "EDS" holds each EDS
    file the channel uses once, as imported."""
    import xml.etree.ElementTree as ET
    try:
        root = ET.parse(folder / "Dravo.XSY").getroot()
        names = {e.get("name") for e in root.iter("variables")}
        for name in ("Dravo_IN", "Dravo_OUT"):
            if name not in names:
                fail("Dravo.XSY has no variable " + name)
    except (OSError, ET.ParseError) as e:
        fail("Dravo.XSY: %s" % e)
    used = {listing_value(lines, "EDS File") for lines in sections.values()} - {None}
    fixtures = {zlib.crc32(p.read_bytes()) for p in (DEVICES / "base").glob("*.eds")}
    copies = sorted((folder / "EDS").glob("*")) if (folder / "EDS").is_dir() else []
    crcs = [zlib.crc32(p.read_bytes()) for p in copies]
    if len(set(crcs)) != len(crcs) or not set(crcs) <= fixtures:
        fail("EDS: %s are not the imported files once each" % [p.name for p in copies])
    missing = used - {p.name for p in copies}
    if not used or missing:
        fail("EDS lacks the used files %s" % sorted(missing or used))


def check_wizard_library(work):
    """The wizard's library lists each imported file in its "edslist.xml"."""
    import xml.etree.ElementTree as ET
    folder = work / "home/.local/share/tarvic/Device Library/ETHERNET_IP_EDS"
    listed = {e.get("FileName") for e in ET.parse(folder / "edslist.xml").getroot().iter("File")}
    fixtures = {zlib.crc32(p.read_bytes()) for p in (DEVICES / "base").glob("*.eds")}
    imported = {p.name for p in folder.glob("*.eds") if zlib.crc32(p.read_bytes()) in fixtures}
    if len(imported) != len(fixtures) or not imported <= listed:
        fail("the wizard's edslist.xml lists %s; imported %s" % (sorted(listed), sorted(imported)))


def check_saved_job(work):
    found = sorted((work / "home").rglob("CNFMAST.001"))
    if len(found) == 1:
        check_exports(found[0].parent, check_listings(found[0].parent) or {})


def main():
    check.SCREENSHOTS[:] = SCREENSHOTS
    work, artifacts = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    script = pathlib.Path(__file__).with_name("steps.e2e")
    for step in (lambda: check_steps(artifacts, script), lambda: check_screenshots(artifacts),
                  lambda: check_configuration(work), lambda: check_library(work),
                  lambda: check_save(work), lambda: check_saved_job(work), lambda: check_wizard_library(work)):
        try:
            step()
        except (OSError, ValueError, SyntaxError) as e:
            fail(str(e))
    print("check: %d passed, %d failed" % (0 if check.failures else 1, 1 if check.failures else 0))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
