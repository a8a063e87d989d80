"""What chassis.e2e saved for the device named Opt (the rack-optimised adapter): its rack-optimised
connection in CNFEIPIO.101 and Dravo.BIN (the adapter's identity, the path of the library's template), the
smaller chassis with module B in slot 01 and module A in slot 02 and their rack-optimised connections in the
listing, and the rack's data in the item listing and the XSY export. Other phases may leave more devices:
only Opt is looked at, and Size (the adapter whose chassis size the device keeps): its 5-slot rack with the
module two slots wide from slot 03.

Usage: check_chassis.py SAVED_FOLDER
       check_chassis.py --reset MODULAR_RECORD   (one Identity reset routed to slot 1 reached the adapter)
       check_chassis.py --size SIZED_RECORD      (the chassis size read, 4 written as 5 from the
                                                 Chassis page, 6 as 7 from Port Configuration; the
                                                 Flex adapter's module status read)"""
import pathlib
import re
import struct
import sys

import image
import records

failures = []
# The addresses chassis.e2e typed for its three adapters.
ADDRESSES = {"Opt": "10.78.0.14", "Size": "10.78.0.15", "Flex": "10.78.0.16"}


def fail(text):
    failures.append(text)
    print("chassis: " + text)


def read(folder, name):
    path = folder / name
    if not path.is_file():
        fail("%s is missing" % name)
        return b""
    return path.read_bytes()


def section(text, start, end):
    """The text from the first line holding start up to the next line holding end (or the end)."""
    at = text.find(start)
    if at < 0:
        return ""
    stop = text.find(end, at + len(start))
    return text[at:stop if stop >= 0 else len(text)]


def main(folder):
    folder = pathlib.Path(folder)
    # The adapter (243, 1, 12, 0.90), no CS data (index -1); its path is the template's.
    record = struct.pack("<HHHBB", 243, 1, 12, 0, 90) + b"\xff" * 4
    path = bytes.fromhex("20 04 24 C8 2C C9 2C CA")
    for name, wanted in (("CNFEIPIO.101", (record,)), ("Dravo.BIN", (record, path))):
        data = read(folder, name)
        for piece in wanted:
            if data.count(piece) != 1:
                fail("%s: %s found %d times, expected once" % (name, piece.hex(" "), data.count(piece)))

    # Field by field: Opt's rack-optimised record, then one for each module it carries (slots 01 and 02);
    # the wide module's on Size,
    # whose adapter (vendor 1, code 0x6C) routes to the module's slot 03 by a port segment, and on Flex
    # (code 0x5A), which does not for a connection of the module's own.
    wide = dict(vendor=47, product_type=7, product_code=70, major=1, minor=1, out_size=2, in_size=2)
    records.check_saved(folder, {"Opt": [records.owner(**records.RACK_OPTIMISED),
                                         records.carried(records.OPT_MODULE_B, 1),
                                         records.carried(records.OPT_MODULE_A, 2)],
                                 "Size": [records.owner(**wide, port=3)], "Flex": [records.owner(**wide)]}, fail)
    # Their device blocks in the image (and the image against the block files), by the listing's numbers.
    numbers = records.stations(folder)
    image.check_image(folder, fail, devices={numbers[name]: address for name, address in ADDRESSES.items()
                                             if name in numbers})

    listing = read(folder, "protocol configuration.lst").decode("latin-1").replace("\r\n", "\n")
    lines = [" ".join(line.split()) for line in listing.split("\n")]
    device = section("\n".join(lines), "Topic Name = Opt", "Device ")
    # The chassis's file and catalogue number under their captions, never their keys.
    if "INF_" in listing:
        fail("protocol configuration.lst: a key instead of its caption: %r"
             % next(line for line in lines if "INF_" in line))
    for expected in ("Product Name = E2E Small Rack", "EDS File = 002F006400020101.eds",
                     "Slot [00] E2E Opt Adapter", "Slot [01] Opt Module B", "EDS File = 00F3000700410101.eds",
                     "Slot [02] Opt Module A", "EDS File = 00F3000700400101.eds"):
        if expected not in device:
            fail("protocol configuration.lst: Opt has no line %r" % expected)
    if "Slot [03]" in device:
        fail("protocol configuration.lst: Opt's chassis still has a slot 03")
    if device.count(">> Connection Rack Optimization") != 3:
        fail("protocol configuration.lst: Opt has not three rack-optimised connections (adapter, two modules)")
    size = section("\n".join(lines), "Topic Name = Size", "Device ")
    for expected in ("Product Name = E2E Wide Rack", "EDS File = 002F006400030101.eds",
                     "Slot [00] E2E Size Adapter", "Slot [03] Wide Module", "EDS File = 002F000700460101.eds"):
        if expected not in size:
            fail("protocol configuration.lst: Size has no line %r" % expected)
    if "Slot [01] Wide Module" in size:
        fail("protocol configuration.lst: Size's wide module stayed in slot 01")
    if "Slot [01] Wide Module" not in section("\n".join(lines), "Topic Name = Flex", "Device "):
        fail("protocol configuration.lst: Flex has no wide module in slot 01")
    communication = "\n".join(lines)
    for module in ("Opt Module A", "Opt Module B"):
        part = section(communication, "**Module: " + module, "Packet/Seconds for the Device")
        if "Connection: Rack Optimization" not in part:
            fail("protocol configuration.lst: %s has no rack-optimised connection in the exchange" % module)
        # Written, so numbered: a connection the save could not write keeps the number 65535.
        if not re.search(r"Connection ID = (?!65535\b)\d+", part):
            fail("protocol configuration.lst: %s's rack-optimised connection was not written" % module)

    items = read(folder, "item configuration.lst").decode("latin-1").replace("\r\n", "\n")
    rows = [" ".join(line.split()) for line in section(items, "Opt  E2E Opt Adapter", "=====").split("\n")]
    for expected in ("Input = 8 byte(s) Offset Size", "Slot: 00 Rack Optimization 0 8",
                     "Output = 4 byte(s) Offset Size", "Slot: 00 Rack Optimization 0 4"):
        if expected not in rows:
            fail("item configuration.lst: Opt has no line %r" % expected)

    # The wide module's input word, an item named after the module's slot.
    size_items = re.search(r"DEVICE NAME += Size\n(.*?)(?:<Equipment|\Z)", items, re.S)
    if not size_items or "<ITEM NAME = Slot03_Wide_Input >" not in size_items.group(1):
        fail("item configuration.lst: Size has no item Slot03_Wide_Input")

    xsy = read(folder, "Dravo.XSY").decode("latin-1")
    widths = {"BYTE": 1, "WORD": 2, "DWORD": 4}
    for direction, size in (("IN", 8), ("OUT", 4)):
        structure = section(xsy, 'DDTName="ST_Dravo_%s_Opt"' % direction, "</DDTSource>")
        # Every member counts: the adapter's status word (a DWORD) opens the input block.
        held = sum(int(n) + 1 for n in re.findall(r"ARRAY\[0\.\.(\d+)\] OF BYTE", structure))
        held += sum(widths[t] for t in re.findall(r'typeName="(BYTE|WORD|DWORD)"', structure))
        if held != size:
            fail("Dravo.XSY: Opt's %s structure holds %d bytes, expected %d" % (direction, held, size))
    return 1 if failures else 0


def check_reset(record):
    """The modular responder's record (one request a line, "service=0x52 class=0x6 instance=0x1
    attribute=- data=HEX"): one Unconnected_Send carrying Identity Reset (service 5, class 1, instance 1)
    routed by port 1 to slot 1."""
    path = pathlib.Path(record)
    lines = path.read_text().splitlines() if path.is_file() else []
    resets = [line for line in lines if line.startswith("service=0x52 class=0x6 instance=0x1 ")
              and "050220012401" in line.split("data=")[-1]]
    if len(resets) != 1:
        fail("the modular adapter received %d routed Identity resets, not one" % len(resets))
    elif not resets[0].split("data=")[-1].endswith("0101"):
        fail("the reset was not routed to slot 1: %s" % resets[0])
    return 1 if failures else 0


def check_size(record):
    """The sized responder's record: the chassis size (class 0x300, instance 1, attribute 1) read with
    Get_Attribute_Single, then written with Set_Attribute_Single as the configured size plus one (the
    5-slot rack: 5, low byte first), then as the size typed in Port Configuration plus one (7); nothing
    else written there."""
    path = pathlib.Path(record)
    lines = path.read_text().splitlines() if path.is_file() else []
    size = [line.split()[0] + " " + line.split("data=")[-1] for line in lines
            if " class=0x300 instance=0x1 attribute=0x1 " in line]
    if size != ["service=0xe ", "service=0x10 0500", "service=0x10 0700"]:
        fail("the sized adapter's chassis size requests were %s, not one read, 0500 then 0700 written" % size)
    # As the Flex adapter (10.78.0.16) it was asked its module's status and identity for slot 1.
    flex = [line.split(" data=")[0] for line in lines if " class=0x7d " in line]
    if flex != ["service=0xe class=0x7d instance=0x1 attribute=0x6", "service=0xe class=0x7d instance=0x1 attribute=0x7"]:
        fail("the Flex adapter's module status requests were %s, not attributes 6 and 7 of instance 1" % flex)
    return 1 if failures else 0


if __name__ == "__main__":
    if sys.argv[1] == "--reset":
        sys.exit(check_reset(sys.argv[2]))
    if sys.argv[1] == "--size":
        sys.exit(check_size(sys.argv[2]))
    sys.exit(main(sys.argv[1]))
