"""What scripts/e2e/phases/editors/run.sh's two starts saved for the device named Plain, read from the E2E configuration's
folder:
  changed FOLDER   the RPI typed in place in the listing; the EDS parameter typed in its editor is kept
                   in the tree file (a parameter at its EDS default is not written there)
  back FOLDER      the RPI typed back; of the input bytes 1 and 0 defined as Gauge and Dial, Gauge is
                   in the item files and the item listing, Dial (deleted) is in neither
Other phases may leave more devices: only the device named Plain is looked at.

Usage: check_editors.py MODE SAVED_FOLDER"""
import pathlib
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check import listing_sections, listing_value  # noqa: E402
from check_items import number, read_item_files, text  # noqa: E402

DEVICE = "Plain"
failures = []


def fail(message):
    failures.append(message)
    print("editors: " + message)


def plain_section(folder):
    path = folder / "protocol configuration.lst"
    if not path.is_file():
        fail("no saved protocol configuration.lst")
        return []
    for title, lines in listing_sections(path.read_bytes().decode("latin-1")).items():
        names = ["".join(line.partition("=")[2].split()) for line in lines if "Name" in line.partition("=")[0]]
        if title.startswith("Device") and DEVICE in names:
            return lines
    fail("protocol configuration.lst: no section of the device named " + DEVICE)
    return []


def check_rpi(folder, expected):
    value = listing_value(plain_section(folder), "RPI")
    if value != expected:
        fail("protocol configuration.lst: %s's RPI is %r, not %s" % (DEVICE, value, expected))


def plain_items(folder):
    """The item names of the device's blocks in the item files, with their (offset, direction, type)."""
    try:
        sections = read_item_files(folder)
    except (OSError, ValueError, struct.error) as e:
        fail("item files: %s" % e)
        return {}
    topics = [s[0] for s in sections if s[2] == "TOPIC" and text(s[3].get("m_szName", b"")) == DEVICE]
    if len(topics) != 1:
        fail("item files: %d TOPIC sections named %s" % (len(topics), DEVICE))
        return {}
    blocks = {s[0] for s in sections if s[2] == "BLOCK" and s[1] == topics[0]}
    return {text(f["m_szName"]): tuple(number(f[k]) for k in ("m_dwOffset", "m_nIOType", "m_nTagType"))
            for _i, parent, name, f in sections if name == "TAG" and parent in blocks}


def check_items(folder):
    items = plain_items(folder)
    # An input (direction 0) at byte 1.
    if items.get("Gauge", (None, None))[:2] != (1, 0):
        fail("item files: Gauge is %s, not the input at byte 1" % (items.get("Gauge"),))
    if "Dial" in items:
        fail("item files: the deleted Dial is there")
    path = folder / "item configuration.lst"
    listing = path.read_bytes().decode("latin-1") if path.is_file() else ""
    if "<ITEM NAME = Gauge" not in listing or "<ITEM NAME = Dial" in listing:
        fail("item configuration.lst: Gauge is not listed, or Dial still is")


def main(argv):
    mode, folder = argv[1], pathlib.Path(argv[2])
    if mode == "changed":
        check_rpi(folder, "75ms")
        tree = folder / "EipIOBin.10"
        if not tree.is_file() or b"Input Filter\0" not in tree.read_bytes():
            fail("EipIOBin.10 does not keep the EDS parameter Input Filter")
    elif mode == "back":
        check_rpi(folder, "20ms")
        check_items(folder)
    else:
        fail("unknown mode " + mode)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
