"""What pubitems.e2e saved: the items the plug-in published for the adapter Gen (its connection's input
assembly laid out by parameters: a byte, a word not aligned, the byte's name again, a real, four bits of
the byte; its output one double word), less those its smaller input block no longer holds; and the items
of the rack-optimised adapter Rio, whose module moved from slot 01 to 02 and whose other module went. Read
from the item files, "item configuration.lst" and "Dravo.XSY"; other phases may leave more devices: only
Gen and Rio are looked at.

Usage: check_pubitems.py SAVED_FOLDER"""
import pathlib
import sys

from check_items import TAG_FIELDS, check_structures, device_tags, listing_items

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
    "Gen": ("Temperature", "Level_BIT_0", "Level_BIT_1", "Level_BIT_2", "Level_BIT_3", "Spare_Padding"),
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
    for device, expected in EXPECTED.items():
        saved = device_tags(folder, device, TAG_FIELDS + ("m_byOriginalType",), fail)
        if saved is not None:
            compare("item files", device, saved, expected)


def check_listing(folder):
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
        found = listing_items(folder, device)
        if found is None:
            fail("item configuration.lst: no device %s" % device)
        else:
            compare("item configuration.lst", device, found, items)


def check_xsy(folder):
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
    check_structures(folder, expected, fail)


def main(folder):
    folder = pathlib.Path(folder)
    check_item_files(folder)
    check_listing(folder)
    check_xsy(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
