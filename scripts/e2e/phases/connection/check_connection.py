"""What connection.e2e saved: the key segments of exact, compatible and custom keying and the time-out
multiplier x16 (code 2) in CNFEIPIO.101 and Dravo.BIN, and in the listings the connection's identifier,
multiplier, keying and path lines, the channel's counts and scan times and the expert connection text."""
import pathlib
import re
import struct
import sys

failures = []


def fail(text):
    failures.append(text)
    print("connection: " + text)


def key(vendor, kind, code, major, minor):
    return b"\x34\x04" + struct.pack("<HHHBB", vendor, kind, code, major, minor)


def main(folder):
    folder = pathlib.Path(folder)
    # The plain adapter (47, 12, 1001, 2.7) exact; the first module (47, 7, 51, 1.1) compatible; the
    # second custom: compatible bit, its vendor checked, the rest left out.
    keys = {"exact": key(47, 12, 1001, 2, 7), "compatible": key(47, 7, 51, 0x81, 1),
            "custom": key(47, 0, 0, 0x80, 0)}
    # The plain adapter's connection record: identity, CS data index -1, then the multiplier code.
    record = struct.pack("<HHHBB", 47, 12, 1001, 2, 7) + b"\xff" * 4 + b"\x02"
    for name in ("CNFEIPIO.101", "Dravo.BIN"):
        path = folder / name
        data = path.read_bytes() if path.is_file() else b""
        for kind, segment in keys.items():
            if segment not in data:
                fail("%s: no %s key segment %s" % (name, kind, segment.hex(" ")))
        if record not in data:
            fail("%s: the plain adapter's connection has no time-out multiplier 2" % name)
    listing = folder / "protocol configuration.lst"
    text = listing.read_bytes().decode("latin-1") if listing.is_file() else ""
    lines = [" ".join(line.split()) for line in text.split("\r\n")]
    for expected in ("Connection ID = 0", "Time-out Multiplier = x16", "Keying = Exact Match",
                     "Keying = Compatible Keying", "Keying = Custom Keying", "Custom Keying = Compatible",
                     "Vendor = Compatible"):
        if not any(line.startswith(expected) for line in lines):
            fail("protocol configuration.lst: no line %r" % expected)
    # Each connection's path as its record holds it, the electronic key first.
    paths = [line for line in lines if line.startswith("Connection Path")]
    if not paths:
        fail("protocol configuration.lst: no Connection Path line")
    for line in paths:
        if not re.fullmatch(r"Connection Path = 34 04( [0-9A-F]{2})+", line):
            fail("protocol configuration.lst: the path line %r holds no path" % line)
    # The channel's current counts (the commands phase may have added a device).
    for name in ("Connections", "Devices"):
        if not any(re.fullmatch(name + r" = [1-9]\d*", line) for line in lines):
            fail("protocol configuration.lst: no current %s line" % name)
    for name in ("Minimum PLC Scan Time", "Module Exchange Time"):
        if not any(line.startswith(name + " =") for line in lines):
            fail("protocol configuration.lst: no %s line" % name)
    expert = list(folder.glob("EIP Connection board* channel*.lst"))
    expert_text = expert[0].read_bytes().decode("latin-1") if expert else ""
    if "Connection Timeout Multiplier 2" not in expert_text:
        fail("no expert connection listing with the multiplier 2")
    saved = b"".join(p.read_bytes() for p in folder.glob("EipIOBin.*"))
    if b"Left bank" not in saved:
        fail("the module's comment is in no saved configuration file")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
