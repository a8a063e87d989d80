#!/usr/bin/env python3
"""The binary configuration image "Dravo.BIN" up to its connection blocks, decoded field by field: the
general header (file version, length, CRC-32), the network block (address mode, address, mask,
gateway), the SNMP settings, the DHCP entries, the EtherNet/IP header (version and counts), the I/O
placing and timing, and the device blocks (station, address, explicit connection, path). The connection
blocks are records.py's. Every read is bounds-checked: RecordError names the file, the block and the field.

image_problems compares the image with the block files it was built from, field for field: CNFMAST.001's
general record and DHCP entries, and for each device block the device record of CNFMAST.001 and the
device record and path of CNFEIPEM.101.
Usage: image.py FOLDER prints the decoded image of a saved channel folder and what differs."""
import pathlib
import sys
import zlib

import master
from master import decode, dotted
from records import Reader, RecordError, read_block_file

NETWORK = [("address_mode", 0, "B"), ("baud_rate", 1, "B"), ("address", 4, "ip"), ("mask", 8, "ip"),
           ("gateway", 12, "ip")]
EIP_HEADER = [("header_version", 0, "H"), ("device_count", 2, "H"), ("connection_count", 4, "H"),
              ("assembly_count", 6, "H")]
DEVICE = [("station", 0, "H"), ("address", 2, "ip"), ("explicit_tick", 6, "B"), ("explicit_ticks", 7, "B"),
          ("explicit", 8, ("bytes", 28)), ("path_size", 36, "H")]
DEVICE_RECORD_SIZE = 157


def read_image(path):
    """The image as {"header", "network", "snmp", "dhcp", "eip", "io", "devices"}."""
    path = pathlib.Path(path)
    data = path.read_bytes()
    name = path.name
    header = decode(data, [("file_version", 0, "H"), ("length", 4, "I"), ("crc", 8, "I")], name + " header")
    if header["length"] != len(data):
        raise RecordError("%s header: length is %d, the file %d bytes" % (name, header["length"], len(data)))
    blank = bytearray(data)
    blank[4:12] = bytes(8)
    if zlib.crc32(bytes(blank)) & 0xFFFFFFFF != header["crc"]:
        raise RecordError("%s header: crc is not the CRC-32 of the image" % name)
    image = dict(header=header)
    image["network"] = decode(data, NETWORK, name + " network block", -12)
    image["snmp"] = decode(data, master.SNMP, name + " SNMP block", 949 - 28)
    count = Reader(data, name + " DHCP count", 152).unpack("I")
    image["dhcp"] = [master.decode_dhcp(Reader(data, "%s DHCP entry %d" % (name, k), 156 + 32 * k).take(32),
                                        "%s DHCP entry %d" % (name, k)) for k in range(count)]
    at = 156 + 32 * count
    image["eip"] = decode(data, EIP_HEADER, name + " EtherNet/IP header", -at)
    image["io"] = decode(data, master.IO, name + " I/O block", 1073 - (at + 16))
    at += 16 + 32
    devices = []
    for k in range(image["eip"]["device_count"]):
        where = "%s device block %d" % (name, k)
        device = decode(data, DEVICE, where, -at)
        r = Reader(data, where + " field path", at + 38)
        device["path"] = r.take(device["path_size"])
        if Reader(data, where + " field end", r.at).take(4) != bytes(4):
            raise RecordError("%s: no four zero bytes after the path" % where)
        devices.append(device)
        at = r.at + 4
    image["devices"] = devices
    image["connections_at"] = at
    return image


def image_problems(folder, image=None, name="Dravo.BIN"):
    """What differs between the image NAME and the block files of FOLDER, a line a field."""
    folder = pathlib.Path(folder)
    image = image or read_image(folder / name)
    saved = master.read_master(folder / "CNFMAST.001")
    general = saved["general"]
    problems = []

    def same(where, field, copy, source, source_name):
        if copy != source:
            problems.append("%s %s: %s is %r, %s gives %r" % (name, where, field, copy, source_name, source))

    same("header", "file_version", image["header"]["file_version"], master.file_version(folder / "CNFMAST.001"),
         "CNFMAST.001's file-info area")
    for field, value in image["network"].items():
        same("network block", field, value, general[field], "CNFMAST.001")
    for part, layout in (("snmp", master.SNMP), ("io", master.IO)):
        for field, _, _ in layout:
            same("%s block" % part, field, image[part][field], general[field], "CNFMAST.001")
    same("EtherNet/IP header", "header_version", image["eip"]["header_version"], general["header_version"],
         "CNFMAST.001")
    same("DHCP count", "entries", len(image["dhcp"]), len(saved["dhcp"]), "CNFMAST.001")
    for k, (copy, entry) in enumerate(zip(image["dhcp"], saved["dhcp"])):
        for field, value in copy.items():
            same("DHCP entry %d" % k, field, value, entry[field], "CNFMAST.001")
    kept = [e for e in saved["equipment"] if e["in_use"]]
    remote = [e for e in kept if e["kind"] != ord("6")]
    same("EtherNet/IP header", "device_count", image["eip"]["device_count"], len(remote), "CNFMAST.001")
    blocks = read_block_file(folder / "CNFEIPEM.101") if kept else []
    if kept and len(blocks) < 2:
        raise RecordError("CNFEIPEM.101: %d blocks, no block 1" % len(blocks))
    rows, items = blocks[1] if kept else ([], [])
    devices = iter(image["devices"])
    for k, equipment in enumerate(kept):
        if equipment["kind"] == ord("6"):
            continue
        device = next(devices, None)
        if device is None:
            break
        if k >= len(rows) or len(rows[k]) != DEVICE_RECORD_SIZE:
            raise RecordError("CNFEIPEM.101 device record %d: missing or not %d bytes" % (k, DEVICE_RECORD_SIZE))
        record = rows[k]
        where = "device block %d" % k
        same(where, "station", device["station"], equipment["station"], "CNFMAST.001 device record %d" % k)
        same(where, "address", device["address"], dotted(record[6:10]), "CNFEIPEM.101 device record %d" % k)
        same(where, "explicit", device["explicit"], record[88:116], "CNFEIPEM.101 device record %d" % k)
        for field in ("explicit_tick", "explicit_ticks"):
            same(where, field, device[field], general[field], "CNFMAST.001")
        item = items[k] if items and k < len(items) and items[k] is not None else bytes(2)
        size = Reader(item, "CNFEIPEM.101 device path %d field size" % k).unpack("H")
        path = Reader(item, "CNFEIPEM.101 device path %d field path" % k, 2).take(size)
        same(where, "path", device["path"], path, "CNFEIPEM.101 device path %d" % k)
    return problems


def check_image(folder, fail, network=None, snmp=None, eip=None, devices=None, name="Dravo.BIN"):
    """Fails on every field of the image that differs from its block files, then on every field that
    differs from what the phase set: NETWORK, SNMP and EIP as {field: value}, DEVICES as
    {station: address}. Returns the decoded image, or None."""
    try:
        image = read_image(pathlib.Path(folder) / name)
        problems = image_problems(folder, image, name)
    except (OSError, RecordError) as e:
        fail(str(e))
        return None
    for line in problems:
        fail(line)
    for part, expected in (("network", network), ("snmp", snmp), ("eip", eip)):
        for line in master.mismatches(image[part], expected or {}, "%s %s" % (name, part)):
            fail(line)
    found = {d["station"]: d["address"] for d in image["devices"]}
    for station, address in (devices or {}).items():
        if found.get(station) != address:
            fail("%s device block of station %d: address is %r, not %r" % (name, station, found.get(station), address))
    return image


def main(folder):
    try:
        image = read_image(pathlib.Path(folder) / "Dravo.BIN")
        problems = image_problems(folder, image)
    except (OSError, RecordError) as e:
        print("image: %s" % e)
        return 1
    for part, value in image.items():
        print("%s: %s" % (part, value))
    for line in problems:
        print("image: " + line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
