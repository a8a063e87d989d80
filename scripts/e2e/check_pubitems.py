"""What pubitems.e2e saved: the items the plug-in published for the adapter Gen (its connection's input
assembly laid out by parameters: a byte, a word not aligned, the byte's name again, a real, four bits of
the byte; its output one double word), less those its smaller input block no longer holds; and the items
of the rack-optimised adapter Rio, whose module moved from slot 01 to 02 and whose other module went. Read
from the item files, "item configuration.lst" and "Dravo.XSY"; other phases may leave more devices: only
Gen and Rio are looked at.

Usage: check_pubitems.py SAVED_FOLDER"""
import pathlib
import struct
import sys
import xml.etree.ElementTree as ET

from check_items import number, read_item_files, text

# name: (offset, elements, direction, type, category, original type); bits count their offset in bits,
# the rest in bytes.
EXPECTED = {
    "Gen": {
        "Level": (0, 1, 0, 1, 1, 0),
        # A word at byte 1 does not fit the PLC's alignment of 2: two bytes that remember the word.
        "Flow": (1, 2, 0, 1, 2, 2),
        # The byte's name again, made unique.
        "LevelA": (3, 1, 0, 1, 1, 0),
        "Setpoint": (0, 1, 1, 3, 1, 0),
    },
    # The item of the module moved from slot 01 to 02 went 2 bytes on, with the slot in its name.
    "Rio": {"Slot01_Temp": (6, 1, 0, 1, 1, 0)},
}
# Beyond Gen's input block once it is 4 bytes; on Rio, the item of the removed module and the old name.
ABSENT = {
    "Gen": ("Temperature", "Level_BIT_0", "Level_BIT_1", "Level_BIT_2", "Level_BIT_3"),
    "Rio": ("Slot01_Level", "Slot00_Temp"),
}
failures = []


def fail(message):
    failures.append(message)
    print("pubitems: " + message)


def compare(where, device, found, expected):
    for name, values in expected.items():
        if found.get(name) != values:
            fail("%s: %s of %s is %s, expected %s" % (where, name, device, found.get(name), values))
    for name in ABSENT[device]:
        if name in found:
            fail("%s: %s of %s is there" % (where, name, device))


def check_item_files(folder):
    try:
        sections = read_item_files(folder)
    except (OSError, ValueError, struct.error) as e:
        fail("item files: %s" % e)
        return
    for device, expected in EXPECTED.items():
        topics = [s for s in sections if s[2] == "TOPIC" and text(s[3].get("m_szName", b"")) == device]
        if len(topics) != 1:
            fail("item files: %d TOPIC sections named %s" % (len(topics), device))
            continue
        blocks = {s[0] for s in sections if s[2] == "BLOCK" and s[1] == topics[0][0]}
        saved = {}
        for _ident, parent, name, fields in sections:
            if name == "TAG" and parent in blocks:
                saved[text(fields["m_szName"])] = tuple(number(fields[k]) for k in (
                    "m_dwOffset", "m_dwNbIfArray", "m_nIOType", "m_nTagType", "m_enCategory",
                    "m_byOriginalType"))
        compare("item files", device, saved, expected)


def listing_items(lines, device):
    try:
        start = lines.index("    DEVICE NAME    = %s" % device)
    except ValueError:
        fail("item configuration.lst: no device %s" % device)
        return {}
    items, name = {}, None
    for line in lines[start + 1:]:
        if line.startswith("  <Equipment "):
            break
        if line.startswith("    <ITEM NAME = "):
            name = line[len("    <ITEM NAME = "):].rstrip(" >")
            items[name] = {}
        elif name and "=" in line:
            key, value = line.split("=", 1)
            items[name][key.strip()] = value.strip()
    return items


def check_listing(folder):
    path = folder / "item configuration.lst"
    lines = path.read_bytes().decode("latin-1").split("\r\n") if path.is_file() else []
    expected = {
        "Gen": {
            "Level": {"OFFSET / MODULE": "0", "DATA TYPE": "Input byte"},
            "Flow": {"OFFSET / MODULE": "1", "DATA TYPE": "Array of 2 input bytes"},
            "LevelA": {"OFFSET / MODULE": "3", "DATA TYPE": "Input byte"},
            "Setpoint": {"OFFSET / MODULE": "0", "DATA TYPE": "Output dword"},
        },
        "Rio": {"Slot01_Temp": {"OFFSET / MODULE": "6", "DATA TYPE": "Input byte"}},
    }
    for device, items in expected.items():
        compare("item configuration.lst", device, listing_items(lines, device), items)


def check_xsy(folder):
    try:
        root = ET.parse(folder / "Dravo.XSY").getroot()
    except (OSError, ET.ParseError) as e:
        fail("Dravo.XSY: %s" % e)
        return
    structures = {}
    for ddt in root.iter("DDTSource"):
        structures[ddt.get("DDTName", "")] = [
            (v.get("name"), v.get("typeName"), (v.findtext("comment") or "").strip()) for v in ddt.iter("variables")]
    # Gen's input block of 4 bytes: the word not aligned is a byte array with its note.
    expected = {
        "_IN_Gen": [("Level", "BYTE", ""),
                    ("Flow", "ARRAY[0..1] OF BYTE", "Not aligned word replaced by byte array"),
                    ("LevelA", "BYTE", "")],
        "_OUT_Gen": [("Setpoint", "DWORD", "")],
        # Rio's rack block of 8 bytes: the moved module's byte at 6, padding around it.
        "_IN_Rio": [("Padding0", "ARRAY[0..5] OF BYTE", "Padding"), ("Slot01_Temp", "BYTE", ""),
                    ("Padding1", "BYTE", "Padding")],
    }
    for suffix, members in expected.items():
        found = [m for name, m in structures.items() if name.endswith(suffix)]
        if len(found) != 1:
            fail("Dravo.XSY: %d structures ending in %s" % (len(found), suffix))
        elif found[0] != members:
            fail("Dravo.XSY: the structure ending in %s holds %s, expected %s" % (suffix, found[0], members))


def main(folder):
    folder = pathlib.Path(folder)
    check_item_files(folder)
    check_listing(folder)
    check_xsy(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
