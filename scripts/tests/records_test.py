#!/usr/bin/env python3
"""The end-to-end reader of saved connection records: a block file and an image made here by their
layouts decode field by field, a copy that differs is named, and every cut or inconsistent file gives a
clear error, never an exception of Python's own; the expert connection listing is read whole and
compared with the records field by field."""
import os
import pathlib
import struct
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "shared"))
import listing  # noqa: E402
import records  # noqa: E402

PATH = bytes.fromhex("01 03 34 04 2F 00 0C 00 E9 03 82 07 20 04 24 01 2C 96 2C 64")
NAME = "Exclusive Owner".encode("utf-16-le")


def connection_record(rpi=20000):
    fixed = struct.pack("<HHHHBBIBBIHIHB", 0x20, 47, 12, 1001, 2, 7, 0xFFFFFFFF, 2, 0x01, rpi, 0x480A,
                        rpi, 0x2806, len(PATH) // 2)
    record = struct.pack("<BBH", 0, 0, 0) + fixed + bytes(5) + struct.pack("<H", 2) + bytes(10) + \
        struct.pack("<HH", 111, 42) + bytes(4) + struct.pack("<H", 3) + bytes(4) + bytes(8)
    assert len(record) == 72
    return fixed, record


def placing(station, number, in_size, in_offset, out_size, out_offset):
    block = bytearray(42)
    struct.pack_into("<HHH", block, 0, 35, station, number)
    struct.pack_into("<HH", block, 10, in_size, in_offset)
    struct.pack_into("<HH", block, 26, out_size, out_offset)
    return bytes(block)


def connection_item():
    return struct.pack("<HHHHH", len(PATH), 2, len(NAME), 3, 42) + PATH + b"\x32\x00" + NAME + b"LIN" + \
        placing(1, 1, 4, 16, 4, 0)


def block_file(record, item):
    """CNFEIPIO with blocks 0 to 5: block 1 one device, block 5 one connection with its item."""
    sizes = [(1, 4, 0), (1, 10, 0), (0, 4, 0), (0, 14, 0), (0, 16, 0), (1, 72, 1)]
    info = 42
    at = 16 + 16 * 7 + info
    descriptors, body = b"", b""
    for count, size, indexed in sizes:
        descriptors += struct.pack("<BIHHI", 1, at, count, size, indexed) + b"\xcd" * 3
        at += count * size + 6 * count * indexed
    store = at
    blocks = [bytes(4), struct.pack("<HHHHH", 1, 1, 0, 1, 1), b"", b"", b"",
              record + struct.pack("<IH", store, len(item))]
    descriptors += struct.pack("<BIHHI", 2, store + len(item), 0, 0xCDCD, 0xCDCDCDCD) + b"\xcd" * 3
    header = b"APPBF\0" + struct.pack("<IBHHB", 0x19980601, 6, info, len(item), 0xCD)
    return header + descriptors + bytes(info) + b"".join(blocks) + item


def image(fixed, config2=b"LIN"):
    block = fixed + b"\0" + PATH + struct.pack("<H", 2) + b"\x32\x00" + bytes((len(NAME) // 2, 0)) + NAME + \
        struct.pack("<HH", 102, 12) + struct.pack("<6H", 1, 1, 4, 16, 4, 0) + struct.pack("<H", len(config2)) + \
        config2 + bytes(8)
    body = bytes(12 + 16 + 124) + struct.pack("<I", 0) + struct.pack("<HHHH", 0, 0, 1, 0) + bytes(8 + 32) + block
    return bytes(4) + struct.pack("<I", len(body)) + body[8:]


class RecordsTest(unittest.TestCase):
    def save(self, folder, blocks, picture):
        (folder / "CNFEIPIO.101").write_bytes(blocks)
        (folder / "Dravo.BIN").write_bytes(picture)

    def test_fields_decode_from_both_files(self):
        fixed, record = connection_record()
        with tempfile.TemporaryDirectory() as name:
            folder = pathlib.Path(name)
            self.save(folder, block_file(record, connection_item()), image(fixed))
            connections, devices, problems = records.saved_connections(folder)
        self.assertEqual(problems, [])
        self.assertEqual(devices, [(1, 0, 1)])
        expected = dict(flags=0x20, ot_format=0, to_format=2, vendor=47, product_code=1001, major=2, minor=7,
                        multiplier=2, transport_class=1, trigger=0, ot_rpi=20000, to_rpi=20000, ot_size=10,
                        ot_priority=2, ot_type=2, to_size=6, to_type=1, port=3, key=(47, 12, 1001, 2, 1, 7),
                        app_path=PATH[12:], config1=b"\x32\x00", config2=b"LIN", name="Exclusive Owner",
                        station=1, number=1, in_size=4, in_offset=16, out_size=4, out_offset=0, revision=35,
                        kind=111, kind_size=42)
        self.assertEqual(records.mismatches(connections[0], expected, "connection"), [])

    def test_a_copy_that_differs_is_named(self):
        fixed, record = connection_record()
        other, _ = connection_record(rpi=21000)
        cases = [(image(other), "ot_rpi is 20000 in CNFEIPIO.101, 21000 in Dravo.BIN"),
                 (image(fixed, config2=b"LIX"), "config2"),
                 (image(fixed, config2=b"LI"), "config2")]
        for picture, named in cases:
            with tempfile.TemporaryDirectory() as name:
                folder = pathlib.Path(name)
                self.save(folder, block_file(record, connection_item()), picture)
                _, _, problems = records.saved_connections(folder)
            self.assertTrue(any(named in line for line in problems), problems)

    def test_every_cut_gives_a_clear_error(self):
        fixed, record = connection_record()
        blocks, picture = block_file(record, connection_item()), image(fixed)
        with tempfile.TemporaryDirectory() as name:
            folder = pathlib.Path(name)
            for cut in range(len(blocks)):
                self.save(folder, blocks[:cut], picture)
                with self.assertRaises(records.RecordError, msg="block file cut at %d" % cut):
                    records.saved_connections(folder)
            for cut in range(len(picture)):
                # The length at 4 follows the cut, so that the reading of the blocks meets the end.
                short = bytearray(picture[:cut])
                if cut >= 8:
                    struct.pack_into("<I", short, 4, cut)
                self.save(folder, blocks, bytes(short))
                with self.assertRaises(records.RecordError, msg="image cut at %d" % cut):
                    records.saved_connections(folder)

    def test_inconsistent_records_are_refused(self):
        fixed, record = connection_record()
        item = connection_item()
        cases = {
            "a record's sizes": (block_file(record[:38] + struct.pack("<H", 5) + record[40:], item), "disagree"),
            "an item's length": (block_file(record, item + b"\0"), "an item of"),
            "a short key segment": None,
            "too many blocks": (b"APPBF\0" + struct.pack("<IBHHB", 0x19980601, 16, 42, 0, 0xCD) + bytes(400),
                                "16 blocks"),
            "not a block file": (b"APPBX\0" + bytes(200), "not a block file"),
        }
        short_key = bytearray(item)
        struct.pack_into("<H", short_key, 0, 6)
        short_record = record[:32] + bytes((3,)) + record[33:]
        cases["a short key segment"] = (
            block_file(short_record, bytes(short_key[:10]) + PATH[:6] + item[10 + len(PATH):]), "key segment")
        for case, (blocks, named) in cases.items():
            with tempfile.TemporaryDirectory() as name:
                folder = pathlib.Path(name)
                self.save(folder, blocks, image(fixed))
                with self.assertRaises(records.RecordError, msg=case) as caught:
                    records.saved_connections(folder)
            self.assertIn(named, str(caught.exception), case)


def expert_listing(connection, number=1, name="Plain"):
    """A device's block of the expert connection listing, as a save in expert mode writes it."""
    c = connection
    net = lambda p: c[p + "size"] | c[p + "variable"] << 9 | c[p + "priority"] << 10 | c[p + "type"] << 13 | \
        c[p + "owner"] << 15
    hexes = lambda data: "".join("0x%X " % b for b in data)
    lines = ["", "-" * 34, "-" * 34, "Equipment number %d %s" % (number, name), "", "  ==================",
             "  Connection Name " + c["name"], "  Connection Status", "    General Status %d" % c["status"][0],
             "    Extended Status %d" % c["status"][1], "  Connection Flags %d" % c["flags"], "  Target Device ID",
             "    Vendor ID %d" % c["vendor"], "    Product Type %d" % c["product_type"],
             "    Product Code %d" % c["product_code"], "    Major revision %d" % c["major"],
             "    Minor revision %d" % c["minor"],
             "  CS Data Index Number %d" % struct.unpack("<i", struct.pack("<I", c["cs_index"]))[0],
             "  Net Connection Parameters", "    Connection Timeout Multiplier %d" % c["multiplier"],
             "    Transport Class and Trigger %d" % (c["transport_class"] | c["trigger"] << 4 | c["direction"] << 7),
             "    RPI OT %d" % c["ot_rpi"], "    NET OT %d 0x%x" % (net("ot_"), net("ot_")),
             "    RPI TO %d" % c["to_rpi"], "    NET TO %d 0x%x" % (net("to_"), net("to_")), "  Connection Path ",
             "    Path Size %d" % c["path_words"],
             "    reserved 0", "    Path " + hexes(c["path"]), "  Config1 ", "    Size %d" % len(c["config1"]),
             "    Data " + hexes(c["config1"]), "  Config2 ", "    Size %d" % len(c["config2"]),
             "    Data " + hexes(c["config2"]), "  Proxy Device ID ", "    vendor_id %d" % c["proxy"][0],
             "    product_type %d" % c["proxy"][1], "    product_code %d" % c["proxy"][2],
             "    major_rev %d" % c["proxy"][3], "    minor_rev %d" % c["proxy"][4], " Implementation defined",
             "    wRevision %d" % c["revision"], "    wEquipmentNumber %d" % c["station"],
             "    wDataInSize %d" % c["in_size"], "    wDataInOffset %d" % c["in_offset"],
             "    wDataOutSize %d" % c["out_size"], "    wDataOutOffset %d" % c["out_offset"]]
    return "\r\n".join(lines) + "\r\n"


class ExpertListingTest(unittest.TestCase):
    def setUp(self):
        fixed, record = connection_record()
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.folder = pathlib.Path(scratch.name)
        (self.folder / "CNFEIPIO.101").write_bytes(block_file(record, connection_item()))
        (self.folder / "Dravo.BIN").write_bytes(image(fixed))
        self.connections = records.saved_connections(self.folder)[0]

    def check(self, text):
        (self.folder / "EIP Connection board1 channel0.lst").write_bytes(text.encode("latin-1"))
        failures = []
        return listing.check_expert(self.folder, failures.append, self.connections), failures

    def test_the_listing_as_saved_matches_its_records(self):
        devices, failures = self.check(expert_listing(self.connections[0]))
        self.assertEqual(failures, [])
        self.assertEqual([(d["number"], d["name"], len(d["connections"])) for d in devices], [(1, "Plain", 1)])
        self.assertEqual(devices[0]["connections"][0]["Net Connection Parameters/RPI OT"], 20000)

    def test_a_listing_written_twice_or_out_of_order_is_refused(self):
        whole = expert_listing(self.connections[0])
        lines = whole.split("\r\n")
        cases = {"twice": (whole * 2, "device '1' listed twice"),
                 "a connection twice": (whole + "\r\n".join(lines[4:]), "connection 'Exclusive Owner' listed twice"),
                 "a line left out": (whole.replace("    RPI TO 20000\r\n", ""), "where 'RPI TO' is listed"),
                 "a line more": (whole + "Connection Timeout Multiplier 2\r\n", "where a blank line opens a block"),
                 "cut": (whole[:-40], "line"),
                 "a wrong hexadecimal": (whole.replace(" 0x480a", " 0x480b"), "no number and its hex")}
        for case, (text, named) in cases.items():
            with self.subTest(case=case):
                devices, failures = self.check(text)
                self.assertIsNone(devices)
                self.assertEqual(len(failures), 1, failures)
                self.assertIn(named, failures[0])

    def test_a_field_or_device_that_differs_from_the_records_is_named(self):
        whole = expert_listing(self.connections[0])
        cases = [(whole.replace("RPI OT 20000", "RPI OT 21000"), "RPI OT is 21000, its record 20000"),
                 (whole.replace("Equipment number 1 ", "Equipment number 2 "), "has no device 1"),
                 (whole.replace("Path 0x1 0x3 0x34", "Path 0x1 0x2 0x34"), "Connection Path/Path")]
        for text, named in cases:
            with self.subTest(named=named):
                _, failures = self.check(text)
                self.assertTrue(any(named in line for line in failures), failures)


if __name__ == "__main__":
    unittest.main()
