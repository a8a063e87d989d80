"""What scripts/e2e/phases/edit/run.sh's two starts saved, read from the E2E configuration's folder:
  count FOLDER            prints how many I/O connection records of the plain adapter CNFEIPIO.101 holds
  removed FOLDER BEFORE   one record fewer than BEFORE, none of Plain, the rack's numbered on from 1; the
                          host name typed in place in the listing
  added FOLDER BEFORE     BEFORE records again; the added connection's fields, its multiplier chosen in
                          place
Other phases may have added copies of the plain adapter: records are counted, never assumed alone."""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check import listing_sections, listing_value  # noqa: E402
import records as saved  # noqa: E402

failures = []


def fail(text):
    failures.append(text)
    print("edit: " + text)


# An I/O connection record of the plain adapter (vendor 47, type 12, code 1001, revision 2.7): its
# identity, then the configuration data index -1 of a connection without configuration data.
RECORD = struct.pack("<HHHBB", 47, 12, 1001, 2, 7) + b"\xff" * 4


def count(folder):
    path = folder / "CNFEIPIO.101"
    if not path.is_file():
        fail("no saved CNFEIPIO.101")
        return -1
    return path.read_bytes().count(RECORD)


def plain_section(folder):
    """The lines of the listing's section of the device named "Plain"."""
    path = folder / "protocol configuration.lst"
    if not path.is_file():
        fail("no saved protocol configuration.lst")
        return []
    sections = listing_sections(path.read_bytes().decode("latin-1"))
    for title, lines in sections.items():
        names = ["".join(line.partition("=")[2].split()) for line in lines if "Name" in line.partition("=")[0]]
        if title.startswith("Device") and "Plain" in names:
            return lines
    fail("protocol configuration.lst: no section of the device named Plain")
    return []


def main(argv):
    mode, folder = argv[1], pathlib.Path(argv[2])
    records = count(folder)
    if mode == "count":
        print(records)
        return 1 if failures else 0
    before = int(argv[3])
    lines = plain_section(folder)
    if mode == "removed":
        if records != before - 1:
            fail("CNFEIPIO.101 holds %d connection records of the plain adapter, not %d" % (records, before - 1))
        # Without Plain's connection the rack's (keyed by the connection phase) take the numbers from 1
        # and the image from its start (after the 16 bytes of the health bitmap).
        saved.check_saved(folder, {"Plain": [], "Rack": [
            saved.owner(**saved.MODULAR, number=1, in_offset=16, out_offset=0),
            saved.owner(**saved.MODULE_IN, key=saved.key(47, 7, 51, 1, 1, 1), number=2, in_offset=20,
                          out_offset=4),
            saved.owner(**saved.MODULE_OUT, key=saved.key(47, 0, 0, 0, 1, 0), number=3, in_offset=22,
                          out_offset=4)]}, fail)
        if listing_value(lines, "Host Name") != "e2e_plain":
            fail("protocol configuration.lst: Plain's host name is %r, not e2e_plain"
                 % listing_value(lines, "Host Name"))
    elif mode == "added":
        if records != before:
            fail("CNFEIPIO.101 holds %d connection records of the plain adapter, not %d" % (records, before))
        # The record ends its fixed part with the time-out multiplier's code: x8 is 1.
        data = (folder / "CNFEIPIO.101").read_bytes() if records >= 0 else b""
        if RECORD + b"\x01" not in data:
            fail("CNFEIPIO.101: no connection record of the plain adapter with the time-out multiplier x8")
        # Added again: what the description gives, keying disabled, the multiplier x8 chosen in place.
        saved.check_saved(folder, {"Plain": [saved.owner(**saved.PLAIN, multiplier=1, number=1, in_offset=16,
                                                             out_offset=0)]}, fail)
        if listing_value(lines, "Time-out Multiplier") != "x8":
            fail("protocol configuration.lst: Plain's time-out multiplier is %r, not x8"
                 % listing_value(lines, "Time-out Multiplier"))
    else:
        fail("unknown mode " + mode)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
