#!/usr/bin/env python3
"""The channel listing's "TCP/IP Information" section ("protocol configuration.lst"), decoded line by
line: every "name = value" line of its groups (General, SNMP) by name, blanks squeezed out of the value.
A missing section, a line that is no group head, no blank and no "name = value", or a name given twice
raises RecordError naming the file, the section and the line.

tcpip_expected gives what those lines must say for the module's general record of CNFMAST.001
(master.py), so that a phase compares the listing with what it set through one table.
Usage: listing.py FOLDER prints the section's lines."""
import pathlib
import sys

from check import listing_sections
from records import RecordError

SECTION = "TCP/IP Information"
RULE = "-" * 65
ADDRESS_MODES = {0: "Static", 1: "FlashMemory", 2: "BOOTP"}


def tcpip_lines(folder):
    path = pathlib.Path(folder) / "protocol configuration.lst"
    sections = listing_sections(path.read_bytes().decode("latin-1"))
    if SECTION not in sections:
        raise RecordError("%s: no section %s" % (path.name, SECTION))
    found, closed = {}, False
    for n, line in enumerate(sections[SECTION][1:]):
        where = "%s %s line %d" % (path.name, SECTION, n + 1)
        stripped = line.strip()
        if stripped == RULE:
            closed = True
            break
        if not stripped or stripped.startswith(">>"):
            continue
        name, sep, value = line.partition("=")
        if not sep or not name.strip():
            raise RecordError("%s: %r is no \"name = value\" line" % (where, line))
        if name.strip() in found:
            raise RecordError("%s: %s given twice" % (where, name.strip()))
        found[name.strip()] = "".join(value.split())
    if not closed:
        raise RecordError("%s %s: no closing rule" % (path.name, SECTION))
    return found


def tcpip_expected(general):
    """The section's lines for a decoded general record: each shown as the channel shows it."""
    return {"Address Mode": ADDRESS_MODES.get(general["address_mode"], str(general["address_mode"])),
            "IP Address": general["address"], "Gateway Address": general["gateway"],
            "Subnet Mask": general["mask"], "Managers": "", "SNMP Manager 1": general["manager1"],
            "SNMP Manager 2": general["manager2"], "Agent": "",
            "SNMP Managed": "Yes" if general["snmp_flags"] & 2 else "No",
            "SNMP Location": "".join(general["location"].split()), "SNMP Contact": "".join(general["contact"].split()),
            "Communities": "", "SNMP Set Community": general["set_community"],
            "SNMP Get Community": general["get_community"], "SNMP Trap Community": general["trap_community"],
            "Security": "", "SNMP Authentication Trap": str(general["snmp_flags"] & 1)}


def check_tcpip(folder, general, fail, expected=None):
    """Fails on each line of the section that differs from the general record, or from EXPECTED
    ({name: value} of what the phase set), and on a line missing or more."""
    try:
        lines = tcpip_lines(folder)
    except (OSError, RecordError) as e:
        fail(str(e))
        return None
    wanted = tcpip_expected(general)
    for name in sorted(set(lines) | set(wanted)):
        if lines.get(name) != wanted.get(name):
            fail("protocol configuration.lst %s: %s is %r, CNFMAST.001 gives %r"
                 % (SECTION, name, lines.get(name), wanted.get(name)))
    for name, value in (expected or {}).items():
        if lines.get(name) != value:
            fail("protocol configuration.lst %s: %s is %r, not %r" % (SECTION, name, lines.get(name), value))
    return lines


def main(folder):
    try:
        for name, value in tcpip_lines(folder).items():
            print("%s = %s" % (name, value))
    except (OSError, RecordError) as e:
        print("listing: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
