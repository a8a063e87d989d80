#!/usr/bin/env python3
"""The channel's master block file "CNFMAST.001", decoded field by field: the module's general record
(block 0: its address, mask, gateway, address mode, SNMP settings, I/O image placing and timing), the
message entries (block 1), the device records (block 2) and the DHCP entries (block 3). Every read is
bounds-checked: a short or malformed file raises RecordError naming the file, the record and the field.

Addresses are dotted texts ("10.78.0.10"), texts are cut at their first zero byte.
Usage: master.py FOLDER prints the decoded records of a saved channel folder."""
import pathlib
import sys

from records import Reader, RecordError, read_block_file

GENERAL_SIZE, MESSAGE_SIZE, EQUIPMENT_SIZE, DHCP_SIZE = 1115, 22, 24, 32

# (field, offset, kind): "B", "H", "I" numbers; "ip" four address bytes; ("text", n) a zero-filled text;
# ("bytes", n) raw bytes.
GENERAL = [
    ("protocol", 2, "B"), ("product_tag", 4, ("text", 16)), ("equipment_count", 256, "H"),
    ("message_count", 258, "H"), ("request_timeout_x4", 260, "B"), ("request_timeout", 261, "B"),
    ("max_requests", 262, "B"), ("baud_rate", 272, "B"), ("mac", 273, ("bytes", 6)), ("auto_mac", 279, "B"),
    ("lifetime", 280, "B"), ("address", 288, "ip"), ("gateway", 292, "ip"), ("mask", 296, "ip"),
    ("address_mode", 802, "B"), ("header_version", 947, "H"),
]
# The SNMP settings, bytes 949 to 1072, which the image copies whole.
SNMP = [
    ("manager1", 949, "ip"), ("manager2", 953, "ip"), ("set_community", 957, ("text", 16)),
    ("get_community", 973, ("text", 16)), ("trap_community", 989, ("text", 16)),
    ("location", 1005, ("text", 32)), ("contact", 1037, ("text", 32)), ("snmp_flags", 1069, "I"),
]
# The I/O image's placing and timing, bytes 1073 to 1104, which the image copies whole.
IO = [
    ("input_start", 1073, "H"), ("output_offset", 1075, "H"), ("input_offset", 1077, "H"),
    ("input_size", 1079, "H"), ("output_size", 1081, "H"), ("runtime_flags", 1083, "H"),
    ("io_tick", 1085, "B"), ("io_ticks", 1086, "B"), ("request_timeout_ms", 1087, "H"),
    ("io_reserved", 1089, ("bytes", 16)),
]
EXPLICIT = [("explicit_tick", 1105, "B"), ("explicit_ticks", 1106, "B")]
EQUIPMENT = [("station", 0, "B"), ("device_index", 1, "B"), ("in_use", 2, "B"), ("message_id", 4, "B"),
             ("kind", 5, "B"), ("file", 6, ("text", 16))]
DHCP = [("identifier_bytes", 0, ("bytes", 16)), ("address", 16, "ip"), ("mask", 20, "ip"),
        ("gateway", 24, "ip"), ("kind", 28, "I")]


def text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def dotted(raw):
    return ".".join(str(b) for b in raw)


def decode(data, layout, where, base=0):
    """The fields of LAYOUT from DATA, each at its offset less BASE; a field past the end raises
    RecordError naming WHERE and the field."""
    fields = {}
    for name, offset, kind in layout:
        r = Reader(data, "%s field %s" % (where, name), offset - base)
        if kind in ("B", "H", "I"):
            fields[name] = r.unpack(kind)
        elif kind == "ip":
            fields[name] = dotted(r.take(4))
        elif kind[0] == "text":
            fields[name] = text(r.take(kind[1]))
        else:
            fields[name] = r.take(kind[1])
    return fields


def dhcp_identifier(entry):
    """The client identifier as the user gave it: the MAC address (kind 0) as hex pairs, else the host name."""
    raw = entry["identifier_bytes"]
    return raw[:6].hex(" ").upper() if entry["kind"] == 0 else text(raw)


def decode_dhcp(row, where):
    entry = decode(row, DHCP, where)
    entry["identifier"] = dhcp_identifier(entry)
    return entry


def records_of(blocks, number, size, name, path):
    if len(blocks) <= number:
        raise RecordError("%s: %d blocks, no block %d" % (path.name, len(blocks), number))
    rows = blocks[number][0]
    for k, row in enumerate(rows):
        if len(row) != size:
            raise RecordError("%s %s %d: a record of %d bytes, not %d" % (path.name, name, k, len(row), size))
    return rows


def read_master(path):
    """CNFMAST.001 as {"general": {...}, "messages": [...], "equipment": [...], "dhcp": [...]}."""
    path = pathlib.Path(path)
    blocks = read_block_file(path)
    general = records_of(blocks, 0, GENERAL_SIZE, "general record", path)
    if len(general) != 1:
        raise RecordError("%s: %d general records, not 1" % (path.name, len(general)))
    where = path.name + " general record"
    fields = decode(general[0], GENERAL + SNMP + IO + EXPLICIT, where)
    messages = [dict(id=Reader(row, "%s message %d field id" % (path.name, k)).unpack("B"),
                     name=text(Reader(row, "%s message %d field name" % (path.name, k), 1).take(16)))
                for k, row in enumerate(records_of(blocks, 1, MESSAGE_SIZE, "message", path))]
    equipment = [decode(row, EQUIPMENT, "%s device record %d" % (path.name, k))
                 for k, row in enumerate(records_of(blocks, 2, EQUIPMENT_SIZE, "device record", path))]
    dhcp = [decode_dhcp(row, "%s DHCP entry %d" % (path.name, k))
            for k, row in enumerate(records_of(blocks, 3, DHCP_SIZE, "DHCP entry", path))]
    if fields["equipment_count"] != len(equipment) or fields["message_count"] != len(messages):
        raise RecordError("%s general record: counts %d devices and %d messages, the blocks hold %d and %d"
                          % (path.name, fields["equipment_count"], fields["message_count"], len(equipment),
                             len(messages)))
    return dict(general=fields, messages=messages, equipment=equipment, dhcp=dhcp)


def file_version(path):
    """The word the image starts with: bytes 32 and 33 of the file-info area."""
    data = pathlib.Path(path).read_bytes()
    count = Reader(data, "%s header field block count" % pathlib.Path(path).name, 10).unpack("B")
    major, minor = Reader(data, "%s file-info area field version" % pathlib.Path(path).name,
                          16 + 16 * (count + 1) + 32).unpack("BB")
    return major * 256 + minor


def mismatches(found, expected, where):
    """A line for each field of EXPECTED that FOUND does not hold."""
    return ["%s: %s is %r, not %r" % (where, field, found.get(field), value)
            for field, value in expected.items() if found.get(field) != value]


def main(folder):
    try:
        saved = read_master(pathlib.Path(folder) / "CNFMAST.001")
    except (OSError, RecordError) as e:
        print("master: %s" % e)
        return 1
    print("general: %s" % saved["general"])
    for name in ("messages", "equipment", "dhcp"):
        for k, row in enumerate(saved[name]):
            print("%s %d: %s" % (name, k, row))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
