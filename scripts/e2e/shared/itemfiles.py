#!/usr/bin/env python3
"""The item files "ConfTag<b>_<c>.Bin"/".Def" of a channel, decoded field by field: the HEADER, each
device (TOPIC: name, number, active), its I/O blocks (BLOCK: name root, module key, input and output
sizes in bits) and their items (TAG: name, offset, count, direction, type, category, read-only, original
type), and each item's address in the PLC's words as the item list shows it. Every read is
bounds-checked: RecordError names the file, the section and the field.

Usage: itemfiles.py FOLDER [BOARD CHANNEL] prints the devices, blocks and items with their addresses."""
import pathlib
import sys

from records import Reader, RecordError

NUMBERS = {"TOPIC": ("m_nEquip", "m_bActif"), "BLOCK": ("m_nInputSize", "m_nOutputSize"),
           "TAG": ("m_dwOffset", "m_dwNbIfArray", "m_nIOType", "m_nTagType", "m_enCategory", "m_byIsReadOnly",
                   "m_byOriginalType")}
TEXTS = {"TOPIC": ("m_szName",), "BLOCK": ("m_szTagNameRoot", "m_szIDModule"), "TAG": ("m_szName",)}


def read_names(path):
    data = path.read_bytes()
    if len(data) % 54:
        raise RecordError("%s: %d bytes, not whole 54-byte records" % (path.name, len(data)))
    names = {}
    for k in range(len(data) // 54):
        r = Reader(data, "%s record %d" % (path.name, k), 54 * k)
        number, raw = r.unpack("I"), r.take(50)
        if raw.find(b"\0") < 0:
            raise RecordError("%s record %d field name: no terminating zero" % (path.name, k))
        names[number] = raw.split(b"\0", 1)[0].decode("latin-1")
    return names


def read_sections(folder, board=1, channel=0):
    """The sections of the pair as dicts: section (its name), ident, parent and each field decoded: the
    numbers and texts of NUMBERS and TEXTS (a missing one raises), the others as bytes."""
    folder = pathlib.Path(folder)
    base = "ConfTag%d_%d" % (board, channel)
    names = read_names(folder / (base + ".Def"))
    data = (folder / (base + ".Bin")).read_bytes()
    sections, at = [], 0
    while at < len(data):
        where = "%s.Bin section %d" % (base, len(sections))
        r = Reader(data, where, at)
        length = r.unpack("I")
        if length < 12:
            raise RecordError("%s: a length of %d" % (where, length))
        body = Reader(data, where, r.at, r.at + length)
        body.take(length)
        body.at = r.at
        ident, parent, name = body.unpack("III")
        if name not in names:
            raise RecordError("%s: its name number %d is not in %s.Def" % (where, name, base))
        section = dict(section=names[name], ident=ident, parent=parent)
        where = "%s (%s)" % (where, section["section"])
        fields = {}
        while body.at < body.end:
            size, count, field = body.unpack("III")
            if field not in names:
                raise RecordError("%s: a field whose name number %d is not in %s.Def" % (where, field, base))
            field = names[field]
            body.where = "%s field %s" % (where, field)
            fields[field] = body.take(size)
        for field in NUMBERS.get(section["section"], ()):
            raw = fields.get(field)
            if raw is None or len(raw) != 4:
                raise RecordError("%s field %s: missing or not 4 bytes" % (where, field))
            section[field] = Reader(raw, where).unpack("I")
        for field in TEXTS.get(section["section"], ()):
            raw = fields.get(field)
            if raw is None or raw.find(b"\0") < 0:
                raise RecordError("%s field %s: missing or without its terminating zero" % (where, field))
            section[field] = raw.split(b"\0", 1)[0].decode("latin-1")
        sections.append(section)
        at += 4 + length
    return sections


def devices(sections):
    """[(topic, [(block, [tag, ...]), ...]), ...] in file order."""
    found, blocks = [], {}
    for s in sections:
        if s["section"] == "TOPIC":
            found.append((s, []))
        elif s["section"] == "BLOCK":
            owner = next((d for d in found if d[0]["ident"] == s["parent"]), None)
            if owner is None:
                raise RecordError("item files: block %s has no device %d" % (s["m_szIDModule"], s["parent"]))
            owner[1].append((s, []))
            blocks[s["ident"]] = owner[1][-1]
        elif s["section"] == "TAG":
            block = blocks.get(s["parent"])
            if block is None:
                raise RecordError("item files: item %s has no block %d" % (s["m_szName"], s["parent"]))
            block[1].append(s)
    return found


def addresses(sections, input_word, output_word=0, alignment=2, root="%MW"):
    """{(device name, item name): address} as the item list shows it: the active devices' blocks one
    after the other from INPUT_WORD or OUTPUT_WORD, each starting on a whole PLC word (ALIGNMENT
    bytes); a bit item as word.bit, any other by the word it starts in."""
    unit = 8 * alignment
    at = {0: input_word * unit, 1: output_word * unit}
    found = {}
    for topic, blocks in sorted(devices(sections), key=lambda d: d[0]["m_nEquip"]):
        if topic["m_bActif"] != 1:
            continue
        for block, tags in blocks:
            for tag in tags:
                direction = tag["m_nIOType"]
                if direction not in at:
                    raise RecordError("item files: item %s of %s has direction %d"
                                      % (tag["m_szName"], topic["m_szName"], direction))
                if tag["m_nTagType"] == 0:
                    bit = at[direction] + tag["m_dwOffset"]
                    address = "%s%d.%d" % (root, bit // unit, bit % unit)
                else:
                    address = "%s%d" % (root, (at[direction] + 8 * tag["m_dwOffset"]) // unit)
                found[(topic["m_szName"], tag["m_szName"])] = address
            for direction, size in ((0, block["m_nInputSize"]), (1, block["m_nOutputSize"])):
                at[direction] = (at[direction] + size + unit - 1) // unit * unit
    return found


def main(folder, board=1, channel=0):
    try:
        sections = read_sections(folder, int(board), int(channel))
        for topic, blocks in devices(sections):
            print("device %s" % topic)
            for block, tags in blocks:
                print("  block %s" % block)
                for tag in tags:
                    print("    item %s" % tag)
        for key, address in addresses(sections, 8).items():
            print("%s: %s" % (key, address))
    except (OSError, RecordError) as e:
        print("itemfiles: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
