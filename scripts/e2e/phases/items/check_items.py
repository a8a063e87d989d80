"""What items.e2e saved for the plain adapter's I/O block: its items in the item file pair
"ConfTag1_0.Bin"/".Def" (sections of named fields), in "item configuration.lst" and in the variables
exchange file "Dravo.XSY" (the device's input and output structures). Other phases may leave more devices
and items: only the device named Plain is looked at.

Each item's Address column, as the steps logs' "rows" steps read the item lists, against the item files.

Usage: check_items.py SAVED_FOLDER STEPS_LOG [STEPS_LOG...]"""
import pathlib
import struct
import sys
import xml.etree.ElementTree as ET

import check
import itemfiles
import master
from records import RecordError

DEVICE = "Plain"
# name: (offset, elements, direction, type, category); bits count their offset in bits, the rest in bytes.
EXPECTED = {
    "Start": (0, 1, 0, 0, 1),
    "Limit2": (2, 1, 0, 0, 1),
    "Limit_High": (3, 1, 0, 0, 1),
    "Motor_Speed": (2, 1, 0, 2, 1),
    "Lamp": (0, 1, 1, 0, 1),
    "Setpoints": (2, 2, 1, 1, 2),
}
# Defined and then renamed, deleted, refused or cancelled: none of them may be saved.
ABSENT = ("Limit1", "Limit3", "Speed", "Dropped", "Cancelled", "Bad__Name")
failures = []


def fail(text):
    failures.append(text)
    print("items: " + text)


def compare(where, found, expected):
    """The items found by name: each expected one as expected, none of the absent ones."""
    for name, values in expected.items():
        if found.get(name) != values:
            fail("%s: %s is %s, expected %s" % (where, name, found.get(name), values))
    for name in ABSENT:
        if name in found:
            fail("%s: %s is there" % (where, name))


def read_item_files(folder):
    """The sections of the pair as (identifier, parent, name, {field: bytes}), in file order."""
    names = {}
    definitions = (folder / "ConfTag1_0.Def").read_bytes()
    if len(definitions) % 54:
        raise ValueError("ConfTag1_0.Def is not made of 54-byte records")
    for at in range(0, len(definitions), 54):
        number = struct.unpack_from("<I", definitions, at)[0]
        names[number] = definitions[at + 4:at + 54].split(b"\0", 1)[0].decode("latin-1")
    data = (folder / "ConfTag1_0.Bin").read_bytes()
    sections, at = [], 0
    while at < len(data):
        length, ident, parent, name = struct.unpack_from("<IIII", data, at)
        end = at + 4 + length
        if length < 12 or end > len(data):
            raise ValueError("ConfTag1_0.Bin: a section at byte %d runs past the file" % at)
        fields, pos = {}, at + 16
        while pos < end:
            size, _count, field = struct.unpack_from("<III", data, pos)
            fields[names.get(field, "?")] = data[pos + 12:pos + 12 + size]
            pos += 12 + size
        sections.append((ident, parent, names.get(name, "?"), fields))
        at = end
    return sections


def text(field):
    return field.split(b"\0", 1)[0].decode("latin-1")


def number(field):
    return struct.unpack("<I", field)[0]


TAG_FIELDS = ("m_dwOffset", "m_dwNbIfArray", "m_nIOType", "m_nTagType", "m_enCategory")


def device_tags(folder, device, keys, fail):
    """The TAG sections of the blocks of the one TOPIC named DEVICE, as {name: values of KEYS}; None
    (said through FAIL) when the files cannot be read or the device is not there once."""
    try:
        sections = read_item_files(folder)
    except (OSError, ValueError, struct.error) as e:
        fail("item files: %s" % e)
        return None
    topics = [s for s in sections if s[2] == "TOPIC" and text(s[3].get("m_szName", b"")) == device]
    if len(topics) != 1:
        fail("item files: %d TOPIC sections named %s" % (len(topics), device))
        return None
    blocks = {s[0] for s in sections if s[2] == "BLOCK" and s[1] == topics[0][0]}
    return {text(fields["m_szName"]): tuple(number(fields[k]) for k in keys)
            for _ident, parent, name, fields in sections if name == "TAG" and parent in blocks}


def check_item_files(folder):
    saved = device_tags(folder, DEVICE, TAG_FIELDS, fail)
    if saved is not None:
        compare("item files", saved, EXPECTED)


# Each item's address in the PLC's words as the item list shows it: the plain adapter is device 1, its
# inputs start after the 8 words of the health table, its outputs at word 0.
ADDRESSES = {"Start": "%MW8.0", "Limit2": "%MW8.2", "Limit_High": "%MW8.3", "Motor_Speed": "%MW9",
             "Lamp": "%MW0.0", "Setpoints": "%MW1"}


def check_addresses(folder):
    """The items' addresses, from the item files by their layout, the inputs placed after the module's
    health table (CNFMAST.001's input data start)."""
    try:
        general = master.read_master(folder / "CNFMAST.001")["general"]
        found = itemfiles.addresses(itemfiles.read_sections(folder), general["input_start"] // 2,
                                    general["output_offset"])
    except (OSError, RecordError) as e:
        return fail(str(e))
    for name, address in ADDRESSES.items():
        if found.get((DEVICE, name)) != address:
            fail("ConfTag1_0.Bin item %s of %s: address is %s, not %s" % (name, DEVICE, found.get((DEVICE, name)), address))
    return found


# The item lists' columns: name, data type, offset in the device, offset in the connection, position in
# the byte, address.
COLUMNS = 6


def check_address_column(found, steps_log):
    """Each item's Address column as the script's "rows" steps logged the lists (inputs, then outputs),
    against its address from the item files: every item of the device listed once, at its address."""
    rows = check.logged_rows(steps_log)
    if not rows:
        return fail("%s: no rows logged of the item lists" % steps_log)
    shown = {}
    for cells in rows:
        if len(cells) != COLUMNS:
            fail("%s: an item list row of %d cells, not %d: %r" % (steps_log, len(cells), COLUMNS, cells))
            continue
        if cells[0] in shown:
            fail("%s: item %s listed twice" % (steps_log, cells[0]))
        shown[cells[0]] = cells[-1]
    wanted = {name: address for (device, name), address in (found or {}).items() if device == DEVICE}
    if set(shown) != set(wanted):
        fail("%s: the lists show items %s, the item files hold %s" % (steps_log, sorted(shown), sorted(wanted)))
    for name in sorted(set(shown) & set(wanted)):
        if shown[name] != wanted[name]:
            fail("%s: item %s's Address column is %r, its item file places it at %s"
                 % (steps_log, name, shown[name], wanted[name]))


def listing_items(folder, device):
    """The items of DEVICE in "item configuration.lst" as {name: {key: value}}; None without the device."""
    path = folder / "item configuration.lst"
    lines = path.read_bytes().decode("latin-1").split("\r\n") if path.is_file() else []
    try:
        start = lines.index("    DEVICE NAME    = %s" % device)
    except ValueError:
        return None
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
    items = listing_items(folder, DEVICE)
    if items is None:
        fail("item configuration.lst: no device %s" % DEVICE)
        return
    expected = {
        "Start": {"OFFSET / MODULE": "0", "BIT IN THE BYTE": "0", "DATA TYPE": "Input bit"},
        "Limit_High": {"OFFSET / MODULE": "0", "BIT IN THE BYTE": "3", "DATA TYPE": "Input bit"},
        "Motor_Speed": {"OFFSET / MODULE": "2", "DATA TYPE": "Input word"},
        "Lamp": {"OFFSET / MODULE": "0", "BIT IN THE BYTE": "0", "DATA TYPE": "Output bit"},
        "Setpoints": {"OFFSET / MODULE": "2", "DATA TYPE": "Array of 2 output bytes"},
    }
    compare("item configuration.lst", items, expected)


def check_structures(folder, expected, fail):
    """Each structure of "Dravo.XSY" whose name ends in a key of EXPECTED holds exactly its members,
    as [(name, type, comment)]."""
    try:
        root = ET.parse(folder / "Dravo.XSY").getroot()
    except (OSError, ET.ParseError) as e:
        fail("Dravo.XSY: %s" % e)
        return
    structures = {}
    for ddt in root.iter("DDTSource"):
        members = [(v.get("name"), v.get("typeName"), (v.findtext("comment") or "").strip())
                   for v in ddt.iter("variables")]
        structures[ddt.get("DDTName", "")] = members
    for suffix, members in expected.items():
        found = [m for name, m in structures.items() if name.endswith(suffix)]
        if len(found) != 1:
            fail("Dravo.XSY: %d structures ending in %s" % (len(found), suffix))
        elif found[0] != members:
            fail("Dravo.XSY: the structure ending in %s holds %s, expected %s" % (suffix, found[0], members))


def check_xsy(folder):
    # The device's structures, byte by byte: the bits of a byte no word or array covers are comments of
    # a byte of filler; the block (4 bytes each way) is filled to its end.
    expected = {
        "_IN_" + DEVICE: [("BitArray0", "BYTE", "Bit 0=Start. Bit 2=Limit2. Bit 3=Limit_High. Padding"),
                          ("BitArray1", "BYTE", "Padding"), ("Motor_Speed", "WORD", "")],
        "_OUT_" + DEVICE: [("BitArray0", "BYTE", "Bit 0=Lamp. Padding"), ("BitArray1", "BYTE", "Padding"),
                           ("Setpoints", "ARRAY[0..1] OF BYTE", "")],
    }
    check_structures(folder, expected, fail)


def check_steps(steps_log):
    # Each refusal is a "box" step of the script: a passed script saw every reason shown.
    if "PASSED script done" not in pathlib.Path(steps_log).read_text(encoding="utf-8", errors="replace"):
        fail("the script did not pass")


def main(folder, steps_log, *more_logs):
    folder = pathlib.Path(folder)
    check_item_files(folder)
    found = check_addresses(folder)
    for log in (steps_log,) + more_logs:
        check_address_column(found, log)
    check_listing(folder)
    check_xsy(folder)
    check_steps(steps_log)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
