"""What connection.e2e saved: the connection records of exact, compatible and custom keying and the
time-out multiplier x16 (code 2) in CNFEIPIO.101 and Dravo.BIN, field by field, and in the listings the
connection's identifier, multiplier, keying and path lines, the channel's counts and scan times, the
expert connection listing read whole (each connection field by field against its record; the listing
written twice refused), and its packet rates against the records' RPIs; and the custom key's rows as a
second start's page showed them (the steps log given second)."""
import pathlib
import re
import sys
import tempfile

import check
import listing
import records

failures = []


def fail(text):
    failures.append(text)
    print("connection: " + text)


# The second module's identity page opened again: the rows its keying shows, (name, value).
CUSTOM_ROWS = [("Keying", "Custom Keying"), ("Custom Keying", "Compatible"), ("Minor Revision", "Not Checked"),
               ("Major Revision", "Not Checked"), ("Product Code", "Not Checked"), ("Product Type", "Not Checked"),
               ("Vendor", "Compatible")]


def check_custom_rows(steps_log):
    """The custom key's rows as the reopened page listed them: every row of CUSTOM_ROWS with its value."""
    shown = {}
    for cells in check.logged_rows(steps_log):
        if len(cells) >= 2:
            shown.setdefault(cells[0], cells[1])
    if not shown:
        return fail("%s: no rows logged of the reopened identity page" % steps_log)
    for name, value in CUSTOM_ROWS:
        if shown.get(name) != value:
            fail("the reopened custom key: %s shows %r, not %r (rows: %r)" % (name, shown.get(name), value, shown))


def check_doubled_expert(folder):
    """The reader sees a listing written twice: the saved expert listing doubled in a scratch folder is
    refused."""
    expert = next(folder.glob(listing.EXPERT))
    with tempfile.TemporaryDirectory() as scratch:
        (pathlib.Path(scratch) / expert.name).write_bytes(expert.read_bytes() * 2)
        try:
            listing.expert_connections(scratch)
        except records.RecordError as e:
            print("  connection: the expert listing written twice is refused: %s" % e)
            return
    fail("the expert connection listing written twice passes the reader")


def main(folder, steps_log=None):
    folder = pathlib.Path(folder)
    if steps_log:
        check_custom_rows(steps_log)
    # The plain adapter (47, 12, 1001, 2.7) exact with the multiplier x16 (code 2); the rack's first
    # module (47, 7, 51, 1.1) compatible; the second custom: compatible bit, its vendor checked, the rest
    # left out; the rack adapter's own connection keeps keying disabled.
    expected = {
        "Plain": [records.owner(**records.PLAIN, key=records.key(47, 12, 1001, 2, 0, 7), multiplier=2)],
        "Rack": [records.owner(**records.MODULAR),
                 records.owner(**records.MODULE_IN, key=records.key(47, 7, 51, 1, 1, 1)),
                 records.owner(**records.MODULE_OUT, key=records.key(47, 0, 0, 0, 1, 0))],
    }
    connections = records.check_saved(folder, expected, fail)
    # The packet rates the listing gives each connection, device and the channel, from the records' RPIs.
    if connections is not None:
        listing.check_packet_rates(folder, fail, connections)
    path = folder / "protocol configuration.lst"
    text = path.read_bytes().decode("latin-1") if path.is_file() else ""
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
    # The expert connection listing read whole: each device once, each of its connections field by field
    # as its record holds it (the plain adapter's multiplier code 2 among them).
    if connections is not None and listing.check_expert(folder, fail, connections) is not None:
        check_doubled_expert(folder)
    saved = b"".join(p.read_bytes() for p in folder.glob("EipIOBin.*"))
    if b"Left bank" not in saved:
        fail("the module's comment is in no saved configuration file")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
