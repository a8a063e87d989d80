"""What pubitems.e2e saved: the items the plug-in published for the adapter Gen (its connection's input
assembly laid out by parameters: a byte, a word not aligned, the byte's name again, a real, four bits of
the byte; its output one double word), less those its smaller input block no longer holds; the items of
Odd (9 bytes in and 3 out, a double integer, a real and a word at odd bytes: byte arrays), its structures
filled to a word and the module's structures as large as its image; and the items
of the rack-optimised adapter Rio, whose module moved from slot 01 to 02 and whose other module went. Read
from the item files, "item configuration.lst" and "Dravo.XSY"; other phases may leave more devices: only
Gen, Odd and Rio are looked at.

Usage: check_pubitems.py SAVED_FOLDER"""
import pathlib
import sys

from check_items import TAG_FIELDS, check_structures, device_tags, listing_items
import itemfiles
import master
import records
import xsy
from records import RecordError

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
    # Odd sizes: its double integer at byte 1 and its real at byte 5 do not fit the PLC's alignment of 2,
    # nor its output word at byte 1: byte arrays that remember their type (3 a double word, 4 a real).
    "Odd": {
        "Mode": (0, 1, 0, 1, 1, 0),
        "Counter": (1, 4, 0, 1, 2, 3),
        "Heat": (5, 4, 0, 1, 2, 4),
        "Command": (0, 1, 1, 1, 1, 0),
        "Speed": (1, 2, 1, 1, 2, 2),
    },
    # The item of the module moved from slot 01 to 02 went 2 bytes on, with the slot in its name.
    "Rio": {"Slot01_Temp": (6, 1, 0, 1, 1, 0)},
}
# Beyond Gen's input block once it is 4 bytes; on Rio, the item of the removed module and the old name.
ABSENT = {
    "Gen": ("Temperature", "Level_BIT_0", "Level_BIT_1", "Level_BIT_2", "Level_BIT_3", "Spare_Padding"),
    "Rio": ("Slot01_Level", "Slot00_Temp"),
    "Odd": (),
}
# Odd's blocks as the item files give them, in bits: 9 bytes in, 3 out.
ODD_BLOCK = (72, 24)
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
        "Odd": {"Mode": {"OFFSET / MODULE": "0", "DATA TYPE": "Input byte"},
                "Counter": {"OFFSET / MODULE": "1", "DATA TYPE": "Array of 4 input bytes"},
                "Heat": {"OFFSET / MODULE": "5", "DATA TYPE": "Array of 4 input bytes"},
                "Command": {"OFFSET / MODULE": "0", "DATA TYPE": "Output byte"},
                "Speed": {"OFFSET / MODULE": "1", "DATA TYPE": "Array of 2 output bytes"}},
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
        # Rio's rack block of 8 bytes: the adapter's status word the rack-optimised connection publishes,
        # the moved module's byte at 6, padding around it.
        "_IN_Rio": [("Slot00_Target_Error_Codes", "DWORD", ""), ("Padding0", "ARRAY[0..1] OF BYTE", "Padding"),
                    ("Slot01_Temp", "BYTE", ""), ("Padding1", "BYTE", "Padding")],
        # Odd's 9 input and 3 output bytes: the double integer and the real at odd bytes as byte arrays with
        # their notes, then a byte filling the PLC word.
        "_IN_Odd": [("Mode", "BYTE", ""),
                    ("Counter", "ARRAY[0..3] OF BYTE", "Not aligned dword replaced by byte array"),
                    ("Heat", "ARRAY[0..3] OF BYTE", "Not aligned real replaced by byte array"),
                    ("Padding0", "BYTE", "Padding")],
        "_OUT_Odd": [("Command", "BYTE", ""),
                     ("Speed", "ARRAY[0..1] OF BYTE", "Not aligned word replaced by byte array"),
                     ("Padding0", "BYTE", "Padding")],
    }
    check_structures(folder, expected, fail)
    check_module_structures(folder)


def check_module_structures(folder):
    """The module's structures, sized by xsy.py: Odd's member 10 bytes in and 4 out (its 9 and 3 filled to
    the PLC's word), every device's member a whole word and the size of its block in the item files filled
    to a word, and each structure as large as the module's image in CNFMAST.001 (the health table included
    in the inputs)."""
    try:
        structures = xsy.read_xsy(folder / "Dravo.XSY")["structures"]
        general = master.read_master(folder / "CNFMAST.001")["general"]
        blocks = {}
        for topic, owned in itemfiles.devices(itemfiles.read_sections(folder)):
            if topic["m_bActif"] == 1:
                sizes = blocks.setdefault(topic["m_szName"], [0, 0])
                for block, _ in owned:
                    sizes[0] += block["m_nInputSize"]
                    sizes[1] += block["m_nOutputSize"]
    except (OSError, RecordError) as e:
        return fail(str(e))
    if tuple(blocks.get("Odd", ())) != ODD_BLOCK:
        fail("ConfTag1_0.Bin: Odd's blocks hold %s bits in and out, not %s" % (blocks.get("Odd"), ODD_BLOCK))
    for direction, index, total in (("IN", 0, general["input_size"]), ("OUT", 1, general["output_size"])):
        name = "ST_Dravo_" + direction
        members = structures.get(name)
        if members is None:
            fail("Dravo.XSY: no structure %s" % name)
            continue
        sizes = {m["name"]: m["size"] for m in members}
        if sizes.get("Odd") != (10, 4)[index]:
            fail("Dravo.XSY %s: member Odd of %s bytes, not %d" % (name, sizes.get("Odd"), (10, 4)[index]))
        for device, bits in blocks.items():
            wanted = (bits[index] // 8 + 1) // 2 * 2
            if wanted and sizes.get(device) != wanted:
                fail("Dravo.XSY %s: member %s of %s bytes, its block %d bits filled to a word: %d"
                     % (name, device, sizes.get(device), bits[index], wanted))
        if sum(sizes.values()) != total:
            fail("Dravo.XSY %s: its members hold %d bytes, CNFMAST.001's %s image %d"
                 % (name, sum(sizes.values()), direction.lower() + "put", total))


def check_records(folder):
    """Gen's connection with the input size typed smaller (4 of the description's 10 bytes); Rio's
    rack-optimised one with the rack's image, and the record of the module it still carries, moved to
    slot 02."""
    gen = dict(vendor=47, product_type=12, product_code=1003, major=1, minor=1, out_size=4, in_size=4)
    odd = dict(vendor=47, product_type=12, product_code=1005, major=1, minor=2, out_size=3, in_size=9,
               app_path=bytes.fromhex("2004 2401 2C65 2C64"))
    records.check_saved(folder, {"Gen": [records.owner(**gen)], "Odd": [records.owner(**odd)],
                                 "Rio": [records.owner(**records.RACK_OPTIMISED),
                                         records.carried(records.OPT_MODULE_A, 2)]},
                        fail)


def main(folder):
    folder = pathlib.Path(folder)
    check_records(folder)
    check_item_files(folder)
    check_listing(folder)
    check_xsy(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
