"""What scripts/e2e/phases/generic/run.sh's start saved, read from the E2E configuration's folder:
  count FOLDER           prints how many I/O connection records of the plain adapter CNFEIPIO.101 holds
  changed FOLDER BEFORE  the device at 10.78.0.13, inserted as a generic device and changed to the plain
                         adapter's EDS, is saved once, under its name, as the plain adapter with its
                         connection (one record more than BEFORE, its fields the description's); nothing
                         of the generic device is left
Other phases may have added devices: the device is found by its address and name."""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check import listing_sections, listing_value  # noqa: E402
from check_edit import RECORD  # noqa: E402
import records as saved  # noqa: E402

failures = []


def fail(text):
    failures.append(text)
    print("generic: " + text)


def read(folder, name):
    path = folder / name
    if not path.is_file():
        fail("no saved " + name)
        return None
    return path.read_bytes()


def records(folder):
    data = read(folder, "CNFEIPIO.101")
    return -1 if data is None else data.count(RECORD)


def check_changed(folder, before):
    count = records(folder)
    if count >= 0 and count != before + 1:
        fail("CNFEIPIO.101 holds %d connection records of the plain adapter, not %d" % (count, before + 1))
    # Its connection is the plain adapter's as its description gives it, keying disabled.
    saved.check_saved(folder, {"Unlisted": [saved.owner(**saved.PLAIN)]}, fail)
    listing = read(folder, "protocol configuration.lst")
    if listing is not None:
        sections = [lines for title, lines in listing_sections(listing.decode("latin-1")).items()
                    if title.startswith("Device") and listing_value(lines, "IP Address") == "10.78.0.13"]
        if len(sections) != 1:
            fail("protocol configuration.lst: %d device sections at 10.78.0.13, not 1" % len(sections))
        else:
            lines = sections[0]
            for name, value in (("Topic Name", "Unlisted"), ("Product Name", "TarvicTestAdapter"),
                                ("Catalog Number", "E2E-ADAPTER"), ("EDS File", "002F000C03E90207.eds")):
                if listing_value(lines, name) != value:
                    fail("protocol configuration.lst: the device's %s is %r, not %r"
                         % (name, listing_value(lines, name), value))
            if not any(line.strip() == ">> Connection Exclusive Owner" for line in lines):
                fail("protocol configuration.lst: the device has no Exclusive Owner connection")
    items = read(folder, "item configuration.lst")
    if items is not None:
        text = items.decode("latin-1")
        if "10. 78.  0. 13   Unlisted  Tarvic Test Adapter" not in text:
            fail("item configuration.lst: no line of the device Unlisted as the plain adapter")
        if "(from Generic EDS)" in text:
            fail("item configuration.lst: the generic device is still listed")


def main(argv):
    mode, folder = argv[1], pathlib.Path(argv[2])
    if mode == "count":
        print(records(folder))
    elif mode == "changed":
        check_changed(folder, int(argv[3]))
    else:
        fail("unknown mode " + mode)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
