#!/usr/bin/env python3
"""The saved I/O connection records, decoded field by field with a reader of our own: the records of
block 5 of "CNFEIPIO.101" with their items, the device list of its block 1, and their copies, the
connection blocks of the image "Dravo.BIN". Every read is bounds-checked: a short or malformed file
raises RecordError naming the file, the record and what is missing.

A decoded connection is a dict:
  flags, ot_format, to_format     connection flags and their real-time format codes (0 the 32-bit
                                  run/idle header, 1 zero data length, 2 modeless, 3 heartbeat)
  vendor, product_type, product_code, major, minor, cs_index
  multiplier                      time-out multiplier code (0 x4 .. 7 x512)
  transport_class, trigger, direction
  ot_rpi, to_rpi                  microseconds
  ot_size, ot_variable, ot_priority, ot_type, ot_owner (and to_*)   network connection parameters
  path_words, path, port, key, app_path   the whole path; its port segment's link address (None without
                                  one); its key segment as (vendor, type, code, major, compatible, minor)
                                  (None without one); what follows them
  config1, config2, name          configuration data, connection name
  station, number, in_size, in_offset, out_size, out_offset   the module's placing of the data
  proxy                           (vendor, type, code, major, minor)
  status, kind, kind_size, revision   (block file only) 0, 111, 42 and the placing block's revision 35
Usage: records.py FOLDER prints the decoded connections of a saved channel folder."""
import pathlib
import struct
import sys

RECORD_SIZE = 72
PLACING_SIZE = 42


class RecordError(ValueError):
    pass


class Reader:
    """Little-endian reads within one byte string; reading past its end raises RecordError."""

    def __init__(self, data, where, at=0, end=None):
        self.data, self.where, self.at = data, where, at
        self.end = len(data) if end is None else min(end, len(data))

    def take(self, size):
        if size < 0 or self.at + size > self.end:
            raise RecordError("%s: %d bytes wanted at %d, only %d there"
                              % (self.where, size, self.at, max(0, self.end - self.at)))
        piece = self.data[self.at:self.at + size]
        self.at += size
        return piece

    def unpack(self, fmt):
        values = struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))
        return values[0] if len(values) == 1 else values


def read_block_file(path):
    """The blocks of a sectioned block file: for each, its records and its items (None where the item
    index names no item, no item list where the block has no index)."""
    path = pathlib.Path(path)
    data = path.read_bytes()
    head = Reader(data, path.name + " header")
    if head.take(6) != b"APPBF\0":
        raise RecordError("%s: not a block file" % path.name)
    head.unpack("I")
    count, info_size = head.unpack("BH")
    if count > 15:
        raise RecordError("%s: %d blocks, at most 15" % (path.name, count))
    head.take(3)
    descriptors = [Reader(data, "%s descriptor %d" % (path.name, b), 16 + 16 * b).unpack("BIHHI")
                   for b in range(count + 1)]
    blocks, at = [], 16 + 16 * (count + 1) + info_size
    for b, (kind, offset, records, size, indexed) in enumerate(descriptors[:count]):
        if kind != 1 or offset != at:
            raise RecordError("%s: block %d of kind %d at %d, not a block at %d" % (path.name, b, kind, offset, at))
        body = Reader(data, "%s block %d" % (path.name, b), offset)
        rows = [body.take(size) for _ in range(records)]
        items = None
        if indexed:
            items = []
            for i in range(records):
                where, length = body.unpack("IH")
                if (where, length) == (0xCDCDCDCD, 0xCDCD):
                    items.append(None)
                else:
                    items.append(Reader(data, "%s block %d item %d" % (path.name, b, i), where).take(length))
        blocks.append((rows, items))
        at = body.at
    if descriptors[count][0] != 2:
        raise RecordError("%s: no item store after the blocks" % path.name)
    return blocks


def network_parameters(word, prefix):
    return {prefix + "size": word & 0x1FF, prefix + "variable": word >> 9 & 1, prefix + "priority": word >> 10 & 3,
            prefix + "type": word >> 13 & 3, prefix + "owner": word >> 15}


def split_path(fields, path, where):
    """The port segment (port 1 and its link address) and the key segment at the head of a path."""
    fields.update(path=path, port=None, key=None)
    rest = path
    if len(rest) >= 2 and rest[0] == 0x01:
        fields["port"], rest = rest[1], rest[2:]
    if len(rest) >= 2 and rest[:2] == b"\x34\x04":
        if len(rest) < 10:
            raise RecordError("%s: a key segment of %d bytes" % (where, len(rest) - 2))
        vendor, kind, code, major, minor = struct.unpack_from("<HHHBB", rest, 2)
        fields["key"], rest = (vendor, kind, code, major & 0x7F, major >> 7, minor), rest[10:]
    fields["app_path"] = rest


def decode_fixed(fields, r):
    """Bytes 4 to 33 of a connection record, as the record and the image both hold them."""
    flags = r.unpack("H")
    fields.update(flags=flags, ot_format=flags >> 1 & 7, to_format=flags >> 4 & 7)
    (fields["vendor"], fields["product_type"], fields["product_code"], fields["major"], fields["minor"],
     fields["cs_index"], fields["multiplier"], transport, fields["ot_rpi"]) = r.unpack("HHHBBIBBI")
    fields.update(transport_class=transport & 15, trigger=transport >> 4 & 7, direction=transport >> 7)
    fields.update(network_parameters(r.unpack("H"), "ot_"))
    fields["to_rpi"] = r.unpack("I")
    fields.update(network_parameters(r.unpack("H"), "to_"))
    fields["path_words"] = r.unpack("B")


def decode_connection(record, item, where):
    """One record of block 5 and its item."""
    r = Reader(record, where + " record")
    if len(record) != RECORD_SIZE:
        raise RecordError("%s: a record of %d bytes, not %d" % (where, len(record), RECORD_SIZE))
    general, _, extended = r.unpack("BBH")
    fields = {"status": (general, extended)}
    decode_fixed(fields, r)
    r.take(1 + 4)
    config1_size = r.unpack("H")
    r.take(10)
    fields["kind"], fields["kind_size"] = r.unpack("HH")
    r.take(4)
    config2_size = r.unpack("H")
    r.take(4)
    fields["proxy"] = r.unpack("HHHBB")
    if item is None:
        raise RecordError("%s: no item" % where)
    i = Reader(item, where + " item")
    path_size, c1, name_size, c2, placing = i.unpack("HHHHH")
    if (c1, c2) != (config1_size, config2_size) or path_size != 2 * fields["path_words"]:
        raise RecordError("%s: the item's sizes %d, %d, %d disagree with the record's %d words, %d, %d"
                          % (where, path_size, c1, c2, fields["path_words"], config1_size, config2_size))
    if placing != PLACING_SIZE or name_size % 2 or len(item) != 10 + path_size + c1 + name_size + c2 + placing:
        raise RecordError("%s: an item of %d bytes for parts of %d, %d, %d, %d, %d"
                          % (where, len(item), path_size, c1, name_size, c2, placing))
    split_path(fields, i.take(path_size), where)
    fields["config1"] = i.take(c1)
    fields["name"] = i.take(name_size).decode("utf-16-le", errors="replace")
    fields["config2"] = i.take(c2)
    p = Reader(i.take(placing), where + " placing block")
    fields["revision"], fields["station"], fields["number"] = p.unpack("HHH")
    p.take(4)
    fields["in_size"], fields["in_offset"] = p.unpack("HH")
    p.take(12)
    fields["out_size"], fields["out_offset"] = p.unpack("HH")
    return fields


def block_file_connections(path):
    """The connections of CNFEIPIO block 5, in record order, and the device list of block 1 as
    (station, first connection, connection count)."""
    path = pathlib.Path(path)
    blocks = read_block_file(path)
    if len(blocks) < 6:
        raise RecordError("%s: %d blocks, no block 5" % (path.name, len(blocks)))
    rows, items = blocks[5]
    if rows and items is None:
        raise RecordError("%s: block 5 has no item index" % path.name)
    connections = [decode_connection(row, items[k], "%s connection %d" % (path.name, k))
                   for k, row in enumerate(rows)]
    devices = []
    for k, row in enumerate(blocks[1][0]):
        kind, station, first, count, _ = Reader(row, "%s device %d" % (path.name, k)).unpack("HHHHH")
        devices.append((station, first, count))
    return connections, devices


def image_connections(path):
    """The connection blocks of a binary configuration image, in order."""
    path = pathlib.Path(path)
    data = path.read_bytes()
    r = Reader(data, path.name)
    r.take(4)
    if r.unpack("I") != len(data):
        raise RecordError("%s: the length at 4 is not the file's" % path.name)
    r.take(4 + 16 + 124)
    extended = r.unpack("I")
    r.take(32 * extended)
    _, devices, count, _ = r.unpack("HHHH")
    r.take(8 + 32)
    for d in range(devices):
        r.where = "%s device block %d" % (path.name, d)
        r.take(36)
        r.take(r.unpack("H") + 4)
    connections = []
    for k in range(count):
        r.where = "%s connection block %d" % (path.name, k)
        fields = {}
        decode_fixed(fields, r)
        r.take(1)
        split_path(fields, r.take(2 * fields["path_words"]), r.where)
        fields["config1"] = r.take(r.unpack("H"))
        characters = r.unpack("B")
        r.take(1)
        fields["name"] = r.take(2 * characters).decode("utf-16-le", errors="replace")
        if r.unpack("HH") != (102, 12):
            raise RecordError("%s: no placing field 102 of 12 bytes" % r.where)
        (fields["number"], fields["station"], fields["in_size"], fields["in_offset"], fields["out_size"],
         fields["out_offset"]) = r.unpack("HHHHHH")
        fields["config2"] = r.take(r.unpack("H"))
        fields["proxy"] = r.unpack("HHHBB")
        connections.append(fields)
    return connections


def saved_connections(folder):
    """The connections of a saved channel folder, from CNFEIPIO.101, after checking that Dravo.BIN holds
    the same ones field for field and that the device list counts them as their stations do. Returns
    (connections, devices, problems)."""
    folder = pathlib.Path(folder)
    connections, devices = block_file_connections(folder / "CNFEIPIO.101")
    copies = image_connections(folder / "Dravo.BIN")
    problems = []
    if len(copies) != len(connections):
        problems.append("Dravo.BIN holds %d connections, CNFEIPIO.101 %d" % (len(copies), len(connections)))
    for k, (saved, copy) in enumerate(zip(connections, copies)):
        for field, value in copy.items():
            if saved[field] != value:
                problems.append("connection %d (%s): %s is %r in CNFEIPIO.101, %r in Dravo.BIN"
                                % (k, saved["name"], field, saved[field], value))
    # A device counts the connections it handed to the writer, a module carried by its adapter's
    # rack-optimised connection among them, which gets no record of its own.
    for station, first, count in devices:
        own = [k for k, c in enumerate(connections) if c["station"] == station]
        if own and (own != list(range(own[0], own[0] + len(own))) or len(own) > count or
                    not first <= own[0] <= first + 1):
            problems.append("the device list gives station %d %d connections from %d; its records are %s"
                            % (station, count, first, own))
    return connections, devices, problems


def mismatches(connection, expected, where):
    """A line for each field of expected that the connection does not hold."""
    shown = lambda value: value.hex(" ") if isinstance(value, bytes) else repr(value)
    return ["%s: %s is %s, not %s" % (where, field, shown(connection.get(field)), shown(value))
            for field, value in expected.items() if connection.get(field) != value]


def key(vendor, kind, code, major, compatible, minor):
    return (vendor, kind, code, major, compatible, minor)


ZERO_KEY = key(0, 0, 0, 0, 0, 0)
# What every connection of the run's descriptions shares: no status, no CS data, the placing kind, no
# proxy; transport class 1, cyclic trigger, client, and fixed sizes (0x04010002, 0x....0405).
COMMON = dict(status=(0, 0), cs_index=0xFFFFFFFF, kind=111, kind_size=42, revision=35, proxy=(0, 0, 0, 0, 0),
              transport_class=1, trigger=0, direction=0, ot_variable=0, to_variable=0, ot_owner=0, to_owner=0)
# Exclusive-owner connection of 0x44240405: O->T with the run/idle header (code 0), T->O modeless
# (code 2); O->T point to point (mode 4: type 2), T->O multicast (mode 2: type 1); both scheduled
# (priority 4: index 2). Network sizes: data + 2, + 4 with the header.
OWNER = dict(COMMON, name="Exclusive Owner", flags=0x20, ot_format=0, to_format=2, ot_type=2, to_type=1,
             ot_priority=2, to_priority=2, config1=b"", config2=b"")
EDS_PATH = bytes.fromhex("20 04 24 01 2C 96 2C 64")


def owner(vendor, product_type, product_code, major, minor, out_size, in_size, rpi=20000, key=ZERO_KEY,
          port=None, app_path=EDS_PATH, **more):
    """An exclusive-owner connection of 0x44240405 with the data sizes and RPI its description gives, its
    key (ZERO_KEY: keying disabled; None: no key segment) and its path: the port segment, the key
    segment, the description's path, padded to whole words."""
    path = b"" if port is None else bytes((1, port))
    if key is not None:
        path += b"\x34\x04" + struct.pack("<HHHBB", key[0], key[1], key[2], key[3] | key[4] << 7, key[5])
    path += app_path + bytes(len(app_path) % 2)
    fields = dict(OWNER, vendor=vendor, product_type=product_type, product_code=product_code, major=major,
                  minor=minor, ot_rpi=rpi, to_rpi=rpi, out_size=out_size, in_size=in_size,
                  ot_size=out_size + 6, to_size=in_size + 2, multiplier=0, key=key, port=port,
                  app_path=app_path + bytes(len(app_path) % 2), path=path, path_words=len(path) // 2)
    fields.update(more)
    return fields


# The run's own descriptions (scripts/e2e/devices/base): the plain adapter, the modular adapter and its two modules.
PLAIN = dict(vendor=47, product_type=12, product_code=1001, major=2, minor=7, out_size=4, in_size=4)
MODULAR = dict(vendor=47, product_type=12, product_code=2001, major=2, minor=7, out_size=4, in_size=4)
MODULE_IN = dict(vendor=47, product_type=7, product_code=51, major=1, minor=1, out_size=0, in_size=2)
MODULE_OUT = dict(vendor=47, product_type=7, product_code=52, major=1, minor=1, out_size=2, in_size=0)


def stations(folder):
    """The device number of each device of the saved listing, by its name: where a checker finds the
    records of the device its script set (the expected fields are the checker's own)."""
    from check import listing_sections, listing_value
    path = pathlib.Path(folder) / "protocol configuration.lst"
    text = path.read_bytes().decode("latin-1") if path.is_file() else ""
    numbers = {}
    for title, lines in listing_sections(text).items():
        name, number = listing_value(lines, "Topic Name"), listing_value(lines, "Device Number")
        if title.startswith("Device") and name and number and number.isdigit():
            numbers[name] = int(number)
    return numbers


def check_saved(folder, expected, fail, by_name=True):
    """Compares the saved connections of the devices named in expected (a list of the fields each of its
    connections holds, in order; by name in the listing, or by station number) with CNFEIPIO.101 and
    Dravo.BIN. Devices not named are not looked at. Returns the decoded connections, or None."""
    try:
        connections, _, problems = saved_connections(folder)
    except (OSError, RecordError) as e:
        fail(str(e))
        return None
    for line in problems:
        fail(line)
    numbers = stations(folder) if by_name else {}
    for device, wanted in expected.items():
        station = numbers.get(device) if by_name else device
        if station is None:
            fail("protocol configuration.lst: no device %s" % device)
            continue
        own = [c for c in connections if c["station"] == station]
        if len(own) != len(wanted):
            fail("device %s (station %d) has %d connection records, not %d" % (device, station, len(own), len(wanted)))
        for k, (connection, fields) in enumerate(zip(own, wanted)):
            for line in mismatches(connection, fields, "device %s connection %d" % (device, k)):
                fail(line)
    return connections


# The rack-optimised adapter (scripts/e2e/devices/rackopt): its connection is the library's template
# (data/eds/rackopt.qn: 0x44640405, whose T->O mode 6 offers multicast first), with no RPI parameter (the
# connection's default of 10 ms) and the rack's image as its data: 4 status bytes and 2 a slot in, 2 a
# slot out, on the 3-slot rack.
RACK_OPTIMISED = dict(vendor=243, product_type=1, product_code=12, major=0, minor=90, out_size=4, in_size=8,
                      rpi=10000, name="Rack Optimization", app_path=bytes.fromhex("20 04 24 C8 2C C9 2C CA"))
# The run's rack-optimised modules (devices/rackopt): Opt Module A and B.
OPT_MODULE_A = dict(vendor=243, product_type=7, product_code=64, major=1, minor=1)
OPT_MODULE_B = dict(vendor=243, product_type=7, product_code=65, major=1, minor=1)


def carried(module, slot):
    """A module carried by its adapter's rack-optimised connection, under an adapter whose library name
    holds 0001000C005A: the tool's own connection (RPIs "0", no sizes, no network settings), its path a
    port segment to the slot less one, the zero key and the tool's module path."""
    return owner(**module, out_size=0, in_size=0, rpi=0, port=slot - 1,
                 app_path=bytes.fromhex("20 04 24 03 2C 01 2C 02"), name="Rack Optimization",
                 ot_size=0, to_size=0, ot_priority=0, to_priority=0, ot_type=0, to_type=0)


def main(folder):
    try:
        connections, devices, problems = saved_connections(folder)
    except (OSError, RecordError) as e:
        print("records: %s" % e)
        return 1
    for station, first, count in devices:
        print("device %d: connections %d+%d" % (station, first, count))
    for k, c in enumerate(connections):
        print("connection %d: %s" % (k, c))
    for line in problems:
        print("records: " + line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
