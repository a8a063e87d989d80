#!/usr/bin/env python3
"""The end-to-end readers of the other saved formats (CNFMAST.001, the image's header and device blocks,
the listing's TCP/IP lines, the XSY structures, TPF_OUT.XML, the item files) on files made here by their
layouts: good files decode field by field, a copy that differs is named by its field, and every cut or
wrong field gives a clear RecordError, never an exception of Python's own."""
import os
import pathlib
import struct
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "shared"))
import image  # noqa: E402
import itemfiles  # noqa: E402
import listing  # noqa: E402
import master  # noqa: E402
import tpfout  # noqa: E402
import xsy  # noqa: E402
from records import RecordError  # noqa: E402


def block_file(blocks, version=(1, 0)):
    """A sectioned block file of BLOCKS, each (record size, records, items or None)."""
    info = bytearray(42)
    info[32:34] = bytes(version)
    at = 16 + 16 * (len(blocks) + 1) + len(info)
    descriptors, bodies, store = b"", [], b""
    for size, rows, _ in blocks:
        descriptors += struct.pack("<BIHHI", 1, at, len(rows), size, 0 if _ is None else 1) + b"\xcd" * 3
        at += len(rows) * size + (0 if _ is None else 6 * len(rows))
    for size, rows, items in blocks:
        body = b"".join(rows)
        for item in items or []:
            body += struct.pack("<IH", at + len(store), len(item))
            store += item
        bodies.append(body)
    descriptors += struct.pack("<BIHHI", 2, at + len(store), 0, 0xCDCD, 0xCDCDCDCD) + b"\xcd" * 3
    header = b"APPBF\0" + struct.pack("<IBHHB", 0x19980601, len(blocks), len(info), len(store), 0xCD)
    return header + descriptors + bytes(info) + b"".join(bodies) + store


def general_record(**changes):
    """The module at 10.78.0.10/255.255.255.0, gateway 10.78.0.1, SNMP set by hand, two devices, one
    message entry; offsets written here by hand."""
    values = dict(address=bytes((10, 78, 0, 10)), gateway=bytes((10, 78, 0, 1)), mask=bytes((255, 255, 255, 0)),
                  mode=0, version=0x0101, set=b"private", get=b"public", trap=b"public", location=b"lab",
                  contact=b"ops", flags=2, manager1=bytes((10, 78, 0, 99)), input_start=16, input_size=26)
    values.update(changes)
    r = bytearray(1115)
    r[4:20] = b"ETHERNET/IP    \0"
    struct.pack_into("<HH", r, 256, 2, 1)
    r[288:292], r[292:296], r[296:300] = values["address"], values["gateway"], values["mask"]
    r[802] = values["mode"]
    struct.pack_into("<H", r, 947, values["version"])
    r[949:953] = values["manager1"]
    for at, key in ((957, "set"), (973, "get"), (989, "trap")):
        r[at:at + 16] = values[key].ljust(16, b"\0")
    r[1005:1037], r[1037:1069] = values["location"].ljust(32, b"\0"), values["contact"].ljust(32, b"\0")
    struct.pack_into("<IHHHHH", r, 1069, values["flags"], values["input_start"], 0, 0, values["input_size"], 10)
    r[1105:1107] = bytes((2, 250))
    return bytes(r)


DHCP = b"rack_dhcp".ljust(16, b"\0") + bytes((10, 78, 0, 11, 255, 255, 255, 0, 10, 78, 0, 1)) + struct.pack("<I", 2)
STATIONS = ((1, (10, 78, 0, 12)), (2, (10, 78, 0, 11)))
PATH = bytes.fromhex("20 02 24 01")


def equipment(station, index):
    return bytes((station, index, 1, 1, 27, 39)) + b"CNFEIPEM.101".ljust(16, b"\0") + bytes(2)


def device_record(address):
    r = bytearray(157)
    r[6:10] = bytes(address)
    r[88:116] = bytes(range(28))
    return bytes(r)


def master_file(general=None, dhcp=(DHCP,)):
    general = general or general_record()
    return block_file([(len(general), [general], [bytes(140)]),
                       (22, [b"\x1bMSGEIP".ljust(22, b"\0")], None),
                       (24, [equipment(s, k) for k, (s, _) in enumerate(STATIONS)], None),
                       (32, list(dhcp), None)])


def eipem_file(addresses=None):
    addresses = addresses or [a for _, a in STATIONS]
    return block_file([(276, [bytes(276)], None), (157, [device_record(a) for a in addresses],
                                                   [struct.pack("<H", len(PATH)) + PATH] * len(addresses)),
                       (132, [], None)])


def image_bytes(general=None, dhcp=(DHCP,), addresses=None):
    general = general or general_record()
    addresses = addresses or [a for _, a in STATIONS]
    body = struct.pack("<HH", general[802], 0) + general[288:292] + general[296:300] + general[292:296]
    body += general[949:1073] + struct.pack("<I", len(dhcp)) + b"".join(dhcp)
    body += struct.pack("<HHHH", struct.unpack_from("<H", general, 947)[0], len(addresses), 0, 0) + bytes(8)
    body += general[1073:1105]
    for (station, _), address in zip(STATIONS, addresses):
        body += struct.pack("<H", station) + bytes(address) + general[1105:1107] + bytes(range(28)) + \
            struct.pack("<H", len(PATH)) + PATH + bytes(4)
    data = bytearray(struct.pack("<HHII", 0x0100, 0, 0, 0) + body)
    struct.pack_into("<II", data, 4, len(data), zlib.crc32(bytes(data)) & 0xFFFFFFFF)
    return bytes(data)


LISTING_LINES = [("Address Mode", "Static"), ("IP Address", " 10. 78.  0. 10"), ("Gateway Address", " 10. 78.  0.  1"),
                 ("Subnet Mask", "255.255.255.  0"), ("Managers", ""), ("SNMP Manager 1", " 10. 78.  0. 99"),
                 ("SNMP Manager 2", "  0.  0.  0.  0"), ("Agent", ""), ("SNMP Managed", "Yes"),
                 ("SNMP Location", "lab"), ("SNMP Contact", "ops"), ("Communities", ""),
                 ("SNMP Set Community", "private"), ("SNMP Get Community", "public"),
                 ("SNMP Trap Community", "public"), ("Security", ""), ("SNMP Authentication Trap", "0")]


def listing_text(lines=LISTING_LINES):
    rule = "-" * 65
    body = ["  >> General :"] + ["     %-34s = %s" % (name, value) for name, value in lines]
    return "\r\n".join(["head", rule, "TCP/IP Information", rule] + body + [rule, "", ""]).encode("latin-1")


XSY = """<?xml version="1.0" encoding="UTF-8"?>
<VariablesExchangeFile><dataBlock>
<variables name="Dravo_IN" typeName="ST_Dravo_IN" topologicalAddress="%MW0"></variables></dataBlock>
<DDTSource DDTName="ST_Dravo_IN"><structure>
<variables name="Status" typeName="ARRAY[0..{high}] OF BYTE"><comment>Connection Health Table</comment></variables>
<variables name="Plain" typeName="ST_Dravo_IN_Plain"><comment>Device Plain Input</comment></variables>
</structure></DDTSource>
<DDTSource DDTName="ST_Dravo_IN_Plain"><structure>
<variables name="BitArray0" typeName="BYTE"></variables><variables name="BitArray1" typeName="BYTE"></variables>
<variables name="Speed" typeName="{word}"></variables></structure></DDTSource>
</VariablesExchangeFile>
"""

TPF_OUT = """<?xml version="1.0" encoding="UTF-8"?>
<InvocationInterface><SubsystemList><SubsystemItem><DeviceList>
<DeviceItem DeviceReference="PLC1_E2E" Name="PLC1" IsSelected="true"><ParameterList>
<ParameterItem Name="DeviceName" Value="PLC1" VariantType="31"/>
<ParameterItem Name="DeviceIPConfiguration" Value="Static"/>
<ParameterItem Name="DeviceIPAddress" Value=" 10. 78.  0. 10"/>
<ParameterItem Name="ProjectUniqueID" Value="E2E" VariantType="31"/>
<ParameterItem Name="ProjectTimeStamp" Value="46000.5" VariantType="7"/>
<ParameterItem Name="ProjectStatus" Value="ToBeSynchronized" VariantType="31"/>
<ParameterItem Name="InputDataRealSizeinByte" Value="{input}" VariantType="{kind}"/>
<ParameterItem Name="OutputDataRealSizeinByte" Value="14" VariantType="23"/>
<ParameterItem Name="ExchgFileName_SymbolAndDataLayout" Value="PLC1.XSY" VariantType="31"/>
<ParameterItem Name="ExchgFileName_Device_ADR_Binary" Value="PLC1.BIN" VariantType="31"/>
</ParameterList></DeviceItem></DeviceList></SubsystemItem></SubsystemList></InvocationInterface>
"""


def item_files(offset=2, drop=None):
    """The plain adapter (device 1, a 32-bit block each way) with a bit at 3, a word at byte OFFSET
    and an output array at byte 2; DROP leaves that field out of the word's section."""
    names, bins = {}, b""

    def number(name):
        return names.setdefault(name, len(names) + 1)

    def section(name, ident, parent, fields):
        nonlocal bins
        body = b""
        for field, value in fields:
            if field == drop:
                continue
            data = struct.pack("<I", value) if isinstance(value, int) else value.encode("latin-1") + b"\0"
            body += struct.pack("<III", len(data), 1, number(field)) + data
        head = struct.pack("<III", ident, parent, number(name))
        bins += struct.pack("<I", len(head) + len(body)) + head + body

    section("HEADER", 0, 0, [("m_szVersion", "1.0"), ("m_dwServicePack", 0), ("m_bIsIOFile", 1)])
    section("TOPIC", 1, 0, [("m_szName", "Plain"), ("m_nEquip", 1), ("m_bActif", 1)])
    section("BLOCK", 2, 1, [("m_szTagNameRoot", "BLOCKA"), ("m_szIDModule", "MODULE_1"), ("m_nInputSize", 32),
                            ("m_nOutputSize", 32)])
    tags = [("Limit", 3, 0, 0), ("Speed", offset, 0, 2), ("Setpoints", 2, 1, 1)]
    for k, (name, at, direction, kind) in enumerate(tags):
        fields = [("m_szName", name), ("m_dwOffset", at), ("m_dwNbIfArray", 1), ("m_nIOType", direction),
                  ("m_nTagType", kind), ("m_enCategory", 1), ("m_byIsReadOnly", 0), ("m_byOriginalType", kind)]
        section("TAG", 3 + k, 2, fields)
    definitions = b"".join(struct.pack("<I", n) + name.encode().ljust(50, b"\0") for name, n in names.items())
    return bins, definitions


class SavedReadersTest(unittest.TestCase):
    def folder(self, **files):
        """A channel folder of the good files, with FILES (name: bytes or text) in their place."""
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        folder = pathlib.Path(self.scratch.name)
        bins, definitions = item_files()
        good = {"CNFMAST.001": master_file(), "CNFEIPEM.101": eipem_file(), "Dravo.BIN": image_bytes(),
                "protocol configuration.lst": listing_text(), "Dravo.XSY": XSY.format(high=15, word="WORD"),
                "TPF_OUT.XML": TPF_OUT.format(input=30, kind=23), "ConfTag1_0.Bin": bins,
                "ConfTag1_0.Def": definitions}
        good.update(files)
        for name, data in good.items():
            (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())
        return folder

    def test_good_files_decode_field_by_field(self):
        folder = self.folder()
        saved = master.read_master(folder / "CNFMAST.001")
        self.assertEqual(master.mismatches(saved["general"], dict(
            address="10.78.0.10", mask="255.255.255.0", gateway="10.78.0.1", address_mode=0, header_version=0x0101,
            manager1="10.78.0.99", set_community="private", get_community="public", location="lab", contact="ops",
            snmp_flags=2, input_start=16, input_size=26, explicit_tick=2, explicit_ticks=250), "general"), [])
        self.assertEqual(saved["dhcp"], [dict(identifier_bytes=DHCP[:16], identifier="rack_dhcp", address="10.78.0.11",
                                              mask="255.255.255.0", gateway="10.78.0.1", kind=2)])
        self.assertEqual([(e["station"], e["kind"]) for e in saved["equipment"]], [(1, 39), (2, 39)])
        picture = image.read_image(folder / "Dravo.BIN")
        self.assertEqual(picture["network"], dict(address_mode=0, baud_rate=0, address="10.78.0.10",
                                                  mask="255.255.255.0", gateway="10.78.0.1"))
        self.assertEqual(picture["eip"]["header_version"], 0x0101)
        self.assertEqual([(d["station"], d["address"], d["path"]) for d in picture["devices"]],
                         [(1, "10.78.0.12", PATH), (2, "10.78.0.11", PATH)])
        self.assertEqual(image.image_problems(folder), [])
        self.assertEqual(listing.tcpip_lines(folder)["Subnet Mask"], "255.255.255.0")
        failures = []
        listing.check_tcpip(folder, saved["general"], failures.append)
        self.assertEqual(failures, [])
        structure = xsy.read_xsy(folder / "Dravo.XSY")["structures"]["ST_Dravo_IN"]
        self.assertEqual([(m["name"], m["low"], m["high"], m["size"]) for m in structure],
                         [("Status", 0, 15, 16), ("Plain", None, None, 4)])
        report = tpfout.read_tpf_out(folder / "TPF_OUT.XML")
        self.assertEqual((report["InputDataRealSizeinByte"], report["OutputDataRealSizeinByte"],
                          report["DeviceIPConfiguration"], report["DeviceIPAddress"]), (30, 14, "Static", "10.78.0.10"))
        self.assertEqual(itemfiles.addresses(itemfiles.read_sections(folder), 8),
                         {("Plain", "Limit"): "%MW8.3", ("Plain", "Speed"): "%MW9", ("Plain", "Setpoints"): "%MW1"})

    def test_a_wrong_field_is_named(self):
        """One field changed at a time: the comparison or the reader names it."""
        other = general_record(mask=bytes((255, 255, 0, 0)), set=b"secret")
        wrong_lines = [(n, "DHCP" if n == "Address Mode" else v) for n, v in LISTING_LINES]
        cases = [
            ({"Dravo.BIN": image_bytes(general=general_record(address=bytes((10, 78, 0, 9))))}, "network block: address"),
            ({"Dravo.BIN": image_bytes(general=general_record(version=0x0102))}, "header_version"),
            ({"Dravo.BIN": image_bytes(general=general_record(trap=b"x"))}, "trap_community"),
            ({"Dravo.BIN": image_bytes(addresses=[(10, 78, 0, 12), (10, 78, 0, 13)])}, "device block 1: address"),
            ({"Dravo.BIN": image_bytes(dhcp=(DHCP[:20] + bytes(4) + DHCP[24:],))}, "DHCP entry 0: mask"),
            ({"CNFMAST.001": master_file(general=other)}, "mask"),
            ({"CNFMAST.001": master_file(general=other)}, "set_community"),
            ({"CNFEIPEM.101": eipem_file([(10, 78, 0, 12), (10, 78, 0, 1)])}, "device block 1: address"),
        ]
        for files, named in cases:
            problems = image.image_problems(self.folder(**files))
            self.assertTrue(any(named in line for line in problems), (named, problems))
        general = master.read_master(self.folder() / "CNFMAST.001")["general"]
        failures = []
        listing.check_tcpip(self.folder(**{"protocol configuration.lst": listing_text(wrong_lines)}), general,
                            failures.append)
        self.assertTrue(any("Address Mode" in line for line in failures), failures)
        bins, definitions = item_files(offset=4)
        found = itemfiles.addresses(itemfiles.read_sections(self.folder(**{"ConfTag1_0.Bin": bins,
                                                                          "ConfTag1_0.Def": definitions})), 8)
        self.assertEqual(found[("Plain", "Speed")], "%MW10")
        structure = xsy.read_xsy(self.folder(**{"Dravo.XSY": XSY.format(high=14, word="WORD")}) / "Dravo.XSY")
        self.assertEqual(structure["structures"]["ST_Dravo_IN"][0]["high"], 14)

    def test_refused_fields_are_named(self):
        bins, definitions = item_files(drop="m_dwOffset")
        cases = [
            ("TPF_OUT.XML", TPF_OUT.format(input="3O", kind=23), tpfout.read_tpf_out, "InputDataRealSizeinByte"),
            ("TPF_OUT.XML", TPF_OUT.format(input=30, kind=31), tpfout.read_tpf_out, "variant type"),
            ("Dravo.XSY", XSY.format(high=15, word="WORDS"), xsy.read_xsy, "member Speed"),
            ("Dravo.XSY", XSY.format(high=-1, word="WORD"), xsy.read_xsy, "bounds 0..-1"),
            ("ConfTag1_0.Bin", bins, lambda p: itemfiles.read_sections(p.parent), "field m_dwOffset"),
            ("CNFMAST.001", master_file(general=general_record()[:1114]), master.read_master, "a record of 1114"),
            ("Dravo.BIN", image_bytes()[:-1] + b"\1", image.read_image, "crc"),
        ]
        for name, data, read, named in cases:
            files = {name: data}
            if name == "ConfTag1_0.Bin":
                files["ConfTag1_0.Def"] = definitions
            with self.assertRaises(RecordError, msg=named) as caught:
                read(self.folder(**files) / name)
            self.assertIn(named, str(caught.exception))

    def test_every_cut_gives_a_clear_error(self):
        folder = self.folder()
        readers = {"CNFMAST.001": lambda: master.read_master(folder / "CNFMAST.001"),
                   "Dravo.BIN": lambda: image.read_image(folder / "Dravo.BIN"),
                   "Dravo.XSY": lambda: xsy.read_xsy(folder / "Dravo.XSY"),
                   "TPF_OUT.XML": lambda: tpfout.read_tpf_out(folder / "TPF_OUT.XML"),
                   "ConfTag1_0.Bin": lambda: itemfiles.read_sections(folder),
                   "ConfTag1_0.Def": lambda: itemfiles.read_sections(folder),
                   "protocol configuration.lst": lambda: listing.tcpip_lines(folder)}
        for name, read in readers.items():
            good = (folder / name).read_bytes()
            # Cuts that still end a whole section are files of fewer sections, cuts of the blanks after
            # the XML's last element are the same document, and a listing cut before its closing rule is
            # one of fewer lines (the comparisons find what it lacks).
            whole = {0} if name == "ConfTag1_0.Bin" else set()
            if name == "ConfTag1_0.Bin":
                at = 0
                while at < len(good):
                    at += 4 + struct.unpack_from("<I", good, at)[0]
                    whole.add(at)
            rule = good.rfind(b"-" * 65) if name == "protocol configuration.lst" else 0
            for cut in range(rule, len(good)):
                if cut in whole or not good[cut:].strip() or rule and cut >= rule + 65:
                    continue
                short = bytearray(good[:cut])
                if name == "Dravo.BIN" and cut >= 12:
                    # The length and CRC follow the cut, so that the reading of the blocks meets the end.
                    short[4:12] = bytes(8)
                    struct.pack_into("<II", short, 4, cut, zlib.crc32(bytes(short)) & 0xFFFFFFFF)
                (folder / name).write_bytes(bytes(short))
                with self.assertRaises(RecordError, msg="%s cut at %d" % (name, cut)) as caught:
                    read()
                if name == "Dravo.BIN" and cut >= 12:
                    self.assertNotIn("crc", str(caught.exception))
            (folder / name).write_bytes(good)


if __name__ == "__main__":
    unittest.main()
