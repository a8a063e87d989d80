"""What params.e2e saved, read from the E2E configuration's folder: in CNFEIPIO.101
and Dravo.BIN the parameter adapter's connection item (its path ending in the route 03 05, its configuration
data: the gain 12.50 % as raw 50, then the station name LINE4) and the advanced adapter's two connections
(the first with the input format Zero Data Length Packet, the added one with the default); in the listing
the parameters of the parameter adapter's connection, its typed address and the advanced adapter's formats;
in the tree file the parameter adapter's connection parameters and the generic adapter's typed instance.
Other phases may leave more devices: only the devices named Valves and Adv and the generic adapter's
own parameter names are looked at.

Usage: check_params.py SAVED_FOLDER"""
import pathlib
import re
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check import listing_sections  # noqa: E402

failures = []


def fail(message):
    failures.append(message)
    print("params: " + message)


def identity(code, major, minor):
    return struct.pack("<HHHBB", 47, 12, code, major, minor)


def connection_flags(data, code, major, minor):
    """The connection flags of each connection record of the device (vendor 47, type 12, code)."""
    pattern = re.escape(identity(code, major, minor))
    return [struct.unpack_from("<H", data, m.start() - 2)[0] for m in re.finditer(pattern, data)
            if m.start() >= 2]


def check_binary(folder):
    # The path (keying segment first) ends in the EDS path and the typed route; the first configuration
    # part (the gain's raw value, 12.50 * 100 / 25) follows it, in the image after its size; the second
    # part (the station name) follows the connection's name.
    for name, size in (("CNFEIPIO.101", b""), ("Dravo.BIN", b"\x02\x00")):
        item = re.compile(re.escape(b"\x20\x04\x24\x01\x2c\x96\x2c\x64\x03\x05" + size + struct.pack("<H", 50)) +
                          b".{1,96}?" + re.escape(b"LINE4"), re.S)
        path = folder / name
        data = path.read_bytes() if path.is_file() else b""
        if not item.search(data):
            fail("%s: no connection item with the route 03 05, the gain 50 and the station name LINE4" % name)
        # Connection flags: O->T format code << 1 | T->O format code << 4; the run/idle header is code 0,
        # zero data length 1, pure data 2.
        flags = sorted(connection_flags(data, 1202, 1, 1))
        if flags != [0x10, 0x20]:
            fail("%s: the advanced adapter's connection flags are %s, not 0x10 (changed) and 0x20 (added)"
                 % (name, [hex(f) for f in flags]))


def device_lines(sections, device):
    for title, lines in sections.items():
        names = ["".join(line.partition("=")[2].split()) for line in lines if "Name" in line.partition("=")[0]]
        if title.startswith("Device") and device in names:
            return [" ".join(line.split()) for line in lines]
    fail("protocol configuration.lst: no section of the device named " + device)
    return []


def check_listing(folder):
    path = folder / "protocol configuration.lst"
    sections = listing_sections(path.read_bytes().decode("latin-1")) if path.is_file() else {}
    expected = {
        "Valves": ["IP Address = 10. 78. 0. 21", "Configuration Setting", "Station Name = LINE4",
                   "Loop Gain = 12.50 %", "Route = 03 05"],
        "Adv": ["Input Transfert Format = Zero Data Length Packet", "Input Transfert Format = Pure Data and Modeless",
                "Output Transfert Format = 32-bit Run/Idle Header"],
    }
    for device, wanted in expected.items():
        lines = device_lines(sections, device)
        for line in wanted:
            if line not in lines:
                fail("protocol configuration.lst: %s has no line %r" % (device, line))


def check_tree(folder):
    tree = folder / "EipIOBin.10"
    text = tree.read_bytes().decode("latin-1") if tree.is_file() else ""
    # The parameter adapter's connection keeps the listing of its configuration parameters.
    for name, value in (("Station Name", "LINE4"), ("Loop Gain", "12.50 %"), ("Route", "03 05")):
        if not re.search(re.escape(name) + r" +=  ?" + re.escape(value) + r" *\r\n", text):
            fail("EipIOBin.10 keeps no connection parameter line %s = %s" % (name, value))
    # The generic adapter's instance typed on its connection's General page is kept with its EDS data.
    if "Input Connection Point\0" not in text:
        fail("EipIOBin.10 does not keep the generic adapter's typed Input Connection Point")


def main(folder):
    folder = pathlib.Path(folder)
    check_binary(folder)
    check_listing(folder)
    check_tree(folder)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
