#!/usr/bin/python3
"""Writes the small seed corpora of the fuzz targets (<folder>/fuzz/corpus/<target>/).

The seeds are kept in the repository; run this again only to change them. Each is a sound input
of its parser, built here from the formats as the code documents them.
"""
import os
import shutil
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def corpus(folder, target):
    path = os.path.join(ROOT, folder, "fuzz", "corpus", target)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def put(path, name, data):
    with open(os.path.join(path, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


# Packets -------------------------------------------------------------------------------------
def encap(cmd, payload, session=0, status=0):
    return struct.pack("<HHII", cmd, len(payload), session, status) + bytes(8) + struct.pack("<I", 0) + payload


identity = (struct.pack("<H", 1) + struct.pack(">HHI", 2, 44818, 0xC0A8010A) + bytes(8) +
            struct.pack("<HHHBBHI", 1, 12, 42, 2, 5, 0x30, 0x44332211) + b"\x03ABC\x03")
get_name = bytes([0x0E, 0x03, 0x20, 0x01, 0x24, 0x01, 0x30, 0x07])
p = corpus("network", "nethra_packet_fuzzer")
put(p, "list-identity-request", encap(0x63, b""))
put(p, "list-identity-reply", encap(0x63, struct.pack("<HHH", 1, 0x0C, len(identity)) + identity))
put(p, "register-session", encap(0x65, struct.pack("<HH", 1, 0)))
put(p, "send-rr-data", encap(0x6F, struct.pack("<IHH", 0, 5, 2) + struct.pack("<HH", 0, 0) +
                             struct.pack("<HH", 0xB2, len(get_name)) + get_name, session=0x1234))
put(p, "send-unit-data", encap(0x70, struct.pack("<IHH", 0, 0, 2) + struct.pack("<HHI", 0xA1, 4, 0x20001) +
                               struct.pack("<HHH", 0xB1, 2 + len(get_name), 7) + get_name, session=0x1234))
put(p, "epath-key-and-data", bytes.fromhex("34 04 43 02 0c 00 04 00 81 0d 20 02 24 01 2c 64 2c 65 80 01 aa bb"))

# Binary parameter files ------------------------------------------------------------------------
p = corpus("vantor", "vantor_stream_bin_fuzzer")
shutil.copy(os.path.join(ROOT, "vantor", "tests", "data", "WorkedExample.bin"), os.path.join(p, "worked-example"))

# XML parameter files ---------------------------------------------------------------------------
def wrap(body):
    return '<?xml version="1.0"?>\n<Description>\n' + body + "\n</Description>\n"


p = corpus("vantor", "vantor_stream_xml_fuzzer")
put(p, "every-kind", wrap(
    '<Group Key="SYS_ROOT" Name="Root" Help="root help" Alias="R" Flags="0x10" Parent="UP">\n'
    ' <Param Type="CAppParam" Key="PLAIN" Name="Plain" Flags="2"/>\n'
    ' <Param Type="Value" Key="VALUE" Value="hello"><Property Name="MaxSize" Value="12"/></Param>\n'
    ' <Param Type="Numeric" Key="NUM" Value="7"><Property Name="Base" Value="8"/>'
    '<Property Name="Max" Value="100"/><Property Name="Min" Value="1"/><Property Name="Type" Value="UI2"/></Param>\n'
    ' <Param Type="EnumSingle" Key="ENUM1"><Property Name="Current" Value="1"/>'
    '<Array Name="Value"><Element Value="10"/><Element Value="20"/></Array>'
    '<Array Name="Comment"><Element Value="ten"/><Element Value=""/></Array></Param>\n'
    ' <Param Type="EnumMulti" Key="ENUM2"><Array Name="Current"><Element Value="1"/></Array>'
    '<Array Name="Value"><Element Value="1"/><Element Value="2"/></Array></Param>\n'
    ' <Param Type="Array" Key="ARR"><Property Name="MaxSize" Value="4"/>'
    '<Property Name="Value" HexValue="01 FF 7f"/></Param>\n'
    ' <Param Type="Address" Key="ADDR"><Property Name="Value" Value="192, 168, 1, 2"/>'
    '<Property Name="PartNumber" Value="4"/></Param>\n'
    ' <Param Type="Fields" Key="STRUCT"><Property Name="Value" Value="1 2"/></Param>\n'
    ' <Param Type="Mail" Key="MAIL"><Property Name="Value" Value="3"/></Param>\n'
    ' <ListKey Key="KEYS"><Element Value="A"/><Element Value="B"/></ListKey>\n'
    ' <Group Key="SUB"><Define Key="D" Value="1"/></Group>\n'
    '</Group>'))
put(p, "references-and-profile", wrap(
    '<Group Key="SYS_ROOT">'
    ' <ParamRef Key="FIRST" File="Input" Ref="SHARED"/>'
    ' <DummyRef Key="LOCAL" Ref="SHARED"/>'
    '</Group>'
    '<Param Type="Value" Key="SHARED" Value="s"/>'
    '<Resources Profile="CAppParamValue"><Define Key="SYS_ICON_VALUE" Value="Other"/></Resources>'))
put(p, "bits-latin1", '<?xml version="1.0" encoding="ISO-8859-1"?>\n<Description>\n'
    '<Group Key="ROOT" Name="\xe9t\xe9"><Param Type="Numeric" Key="N" Value="1"><Bit Set="3"/><Bit Clr="0"/></Param>'
    '</Group>\n</Description>\n'.encode("latin-1"))

# Block files -----------------------------------------------------------------------------------
FILL = 0xCD


def block_file(info, store_size, blocks, items):
    """blocks: (count, size, indexed); items: (block, record, size) handed out from the store."""
    n = len(blocks)
    first = 16 + 16 * (n + 1)
    offsets, at = [], first + len(info)
    for count, size, indexed in blocks:
        offsets.append(at)
        at += count * size + (count * 6 if indexed else 0)
    store = at
    data = bytearray([FILL]) * (store + store_size)
    data[0:16] = b"APPBF\0" + struct.pack("<IBHH", 0x19980601, n, len(info), store_size) + bytes([FILL])
    for b, (count, size, indexed) in enumerate(blocks):
        data[16 + 16 * b:32 + 16 * b] = struct.pack("<BIHHI", 1, offsets[b], count, size, int(indexed)) + bytes([FILL] * 3)
    data[first:first + len(info)] = info
    nxt = store
    for b, r, size in items:
        count, rsize, _ = blocks[b]
        entry = offsets[b] + count * rsize + 6 * r
        data[entry:entry + 6] = struct.pack("<IH", nxt, size)
        data[nxt:nxt + size] = bytes(range(1, size + 1))
        nxt += size
    data[16 + 16 * n:32 + 16 * n] = (struct.pack("<BIHHI", 2, nxt, store + store_size - nxt, 0xCDCD, 0xCDCDCDCD) +
                                      bytes([FILL] * 3))
    return bytes(data)


p = corpus("blockfile", "blockfile_fuzzer")
put(p, "empty", block_file(b"\x01\x02", 0, [], []))
put(p, "three-blocks-two-items", block_file(b"\x01\x02\x03\x04", 20, [(2, 3, False), (0, 50, False), (3, 2, True)],
                                            [(2, 1, 5), (2, 2, 10)]))
put(p, "records-only", block_file(bytes(8), 0, [(4, 16, False), (1, 40, False)], []))

# Backup containers -----------------------------------------------------------------------------
def record(name, number):
    return name.encode().ljust(256, b"\0") + struct.pack("<I", number)


def backup(config, files):
    out = record(config, 10)
    for name, content in files:
        out += record(name, len(content)) + content
    return out


p = corpus("configmanager", "selvane_backup_fuzzer")
put(p, "two-files", backup("Line 1", [("DescCnf.ini", b"[Desc]\r\nModif=01/02/2024\r\n"), ("CNFMAST.001", bytes(40))]))
put(p, "name-only", backup("Empty", []))

# Registry store and profile files --------------------------------------------------------------
p = corpus("platform", "platform_registry_fuzzer")
put(p, "system-key", "; Tarvic registry store\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\SYSTEM]\r\n"
    '"Path"="/usr/lib/tarvic/"\r\n"StoredDataDirectory"="/home/u/.local/share/tarvic"\r\n'
    '"MAJOR VERSION"=dword:00000001\r\n"Text"="a \\"quoted\\" \\\\ line\\n"\r\n'
    "\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Tarvic]\r\n\"A\"=\"b\"\r\nnot understood\r\n")
p = corpus("platform", "platform_profile_fuzzer")
put(p, "two-sections", "; comment\r\n[Desc]\r\nModif=01/02/2024\r\nName = Line 1 \r\n\r\n[Numbers]\r\n"
    "A=12\r\nB=-3\r\nC=0x10\r\nnovalue\r\n")
put(p, "no-section", "Key=Value\nOther=1\n[Empty]\n")

# A save's journal: fields as <length>:<bytes>, entries below the journal's folder or a role's, then
# the identities of that folder, of the new file and of the old copy, and (version 4) the new file's
# size and time. The fuzzer puts the configuration folder's own identity for "@config"; the library's
# and the files' are numbers no run has.
def journal(lines, committed=False, version=4, restore=False):
    def field(text):
        return "%d:%s" % (len(text.encode()), text)
    stamp = " %s %s" % (field("13"), field("1700000000123456789")) if version >= 4 else ""
    body = "".join("%s %s %s %s %s %s %s%s\n" % (kind, field(role), field(target), field(backup),
                                                field("@config" if role == "" else "7"), field("11"),
                                                field("12" if backup else ""), stamp)
                   for kind, role, target, backup in lines)
    # A restore of a backup: its token, then the mark that says so.
    head = "P 4:1x2a\nR\n" if restore else ""
    return "tarvic save journal %d\n" % version + head + body + ("C\n" if committed else "")


saved = [("T", "", "", ""), ("T", "library", "", ""), ("F", "", "a.bin", "a.bin.tarvic-tmp-old-1-0"),
         ("F", "library", "catalogue.xml", "catalogue.xml.tarvic-tmp-old-1-0"), ("F", "", "c.new", ""),
         ("D", "", "EDS", "EDS.tarvic-tmp-old")]
p = corpus("platform", "platform_journal_fuzzer")
put(p, "cut-short", journal(saved))
put(p, "cut-short-3", journal(saved, version=3))
put(p, "committed", journal(saved, committed=True))
put(p, "outside", journal([("F", "", "../outside/victim", ""), ("T", "", "out", "")]))
put(p, "restore", journal([("T", "", "", ""), ("F", "", "a.bin", "a.bin.tarvic-tmp-old-1x2a-0")], restore=True))

# Item files ----------------------------------------------------------------------------------
def item_files(sections):
    """The ".Def" dictionary and the ".Bin" sections; each section is (name, id, parent, fields)."""
    names = []

    def number(name):
        if name not in names:
            names.append(name)
        return names.index(name) + 1

    data = b""
    for name, ident, parent, fields in sections:
        body = b""
        for field, value in fields:
            raw = value.encode() + b"\0" if isinstance(value, str) else struct.pack("<I", value)
            body += struct.pack("<III", len(raw), 1, number(field)) + raw
        data += struct.pack("<IIII", 16 + len(body) - 4, ident, parent, number(name)) + body
    dictionary = b"".join(struct.pack("<I", i + 1) + n.encode().ljust(50, b"\0") for i, n in enumerate(names))
    return struct.pack("<I", len(dictionary)) + dictionary + data


def tag(name, offset, io_type):
    return [("m_szName", name), ("m_dwOffset", offset), ("m_dwNbIfArray", 0), ("m_nIOType", io_type),
            ("m_nTagType", 2), ("m_enCategory", 0), ("m_byIsReadOnly", 0), ("m_byOriginalType", 2)]


header = ("HEADER", 0, 0, [("m_szVersion", "1.0"), ("m_dwServicePack", 33), ("m_bIsIOFile", 1)])
topic = ("TOPIC", 1, 0, [("m_szName", "DEVICE_A"), ("m_nEquip", 1), ("m_bActif", 1)])
p = corpus("app", "app_item_files_fuzzer")
put(p, "device-two-blocks", item_files([header, topic,
    ("BLOCK", 2, 1, [("m_szTagNameRoot", "IN"), ("m_szIDModule", "C1"), ("m_nInputSize", 16), ("m_nOutputSize", 0)]),
    ("TAG", 3, 2, tag("IN_W0", 0, 0)), ("TAG", 4, 2, tag("IN_W1", 1, 0)),
    ("BLOCK", 5, 1, [("m_szTagNameRoot", "OUT"), ("m_szIDModule", "C2"), ("m_nInputSize", 0), ("m_nOutputSize", 32)]),
    ("TAG", 6, 5, tag("OUT_W0", 0, 1))]))
put(p, "header-only", item_files([header]))

# Window layout -------------------------------------------------------------------------------
p = corpus("app", "app_layout_fuzzer")
put(p, "whole", "[Layout]\r\nWorkspaceWidth=360\r\nOutputHeight=100\r\nFrameLeft=40\r\nFrameTop=30\r\n"
    "FrameWidth=1200\r\nFrameHeight=800\r\n")
put(p, "off-screen", "[Layout]\r\nWorkspaceWidth=99999\r\nOutputHeight=-5\r\nFrameLeft=-3000\r\nFrameTop=5000\r\n"
    "FrameWidth=2147483647\r\nFrameHeight=1\r\n")

# Device replies -------------------------------------------------------------------------------
def cip_string(text):
    raw = text.encode()
    return struct.pack("<H", len(raw)) + raw + (b"\0" if len(raw) % 2 else b"")


identity_reply = struct.pack("<HHHBBHIB", 243, 12, 81, 1, 1, 0x30, 0x12345678, 13) + b"Plain Adapter"
tcpip_all = (struct.pack("<III", 1, 0x14, 2) + struct.pack("<H", 2) + bytes([0x20, 0xF6, 0x24, 0x01]) +
             struct.pack("<IIIII", 0xC0A80115, 0xFFFFFF00, 0xC0A80101, 0, 0) + cip_string("plant.local") +
             cip_string("adapter1") + bytes(6) + b"\x01" + bytes(8))
p = corpus("plugin/pages", "tarvic_reply_fuzzer")
put(p, "identity", b"\x00\x00" + identity_reply)
put(p, "numeric-udint", b"\x01\xC8" + struct.pack("<I", 1234))
put(p, "string", b"\x02\x40" + cip_string("Drive 5"))
put(p, "tcpip-all", b"\x03\x00" + tcpip_all[:-15])
put(p, "tcpip-host-name", b"\x04\x06" + cip_string("adapter1"))

connection_manager = struct.pack("<8H", 10, 0, 1, 0, 4, 0, 0, 2) + struct.pack("<H", 16) + b"\x03\x00" + \
    struct.pack("<HII", 7, 504, 400)
ethernet_link = struct.pack("<II", 100, 0x0F) + bytes.fromhex("00 0a 0b 0c 0d 0e") + \
    b"".join(struct.pack("<I", i) for i in range(11)) + b"".join(struct.pack("<I", i) for i in range(12))
p = corpus("network/driver", "nethra_diag_fuzzer")
put(p, "connection-manager", b"\x00\x00" + connection_manager)
put(p, "ethernet-link", b"\x01\x00" + ethernet_link)
put(p, "tcpip-all", b"\x02\x00" + tcpip_all)
put(p, "tcpip-host-name", b"\x02\x86" + cip_string("adapter1"))

# Image builder over block files: master, I/O and explicit-message files behind their lengths ----
def image_input(mast, eipio, eipem):
    return struct.pack("<I", len(mast)) + mast + struct.pack("<I", len(eipio)) + eipio + eipem


p = corpus("builder", "dravo_image_fuzzer")
mast = block_file(bytes(42), 20, [(1, 64, False), (2, 40, False), (2, 12, False)], [])
eipio = block_file(bytes(42), 40, [(1, 120, False), (0, 16, False)], [(0, 0, 24)])
eipem = block_file(bytes(42), 0, [(1, 32, False)], [])
put(p, "one-device", image_input(mast, eipio, eipem))
put(p, "empty-files", image_input(block_file(bytes(42), 0, [(1, 64, False)], []), b"", b""))
