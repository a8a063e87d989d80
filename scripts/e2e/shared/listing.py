#!/usr/bin/env python3
"""The channel listing's "TCP/IP Information" section ("protocol configuration.lst"), decoded line by
line: every "name = value" line of its groups (General, SNMP) by name, blanks squeezed out of the value.
A missing section, a line that is no group head, no blank and no "name = value", or a name given twice
raises RecordError naming the file, the section and the line.

tcpip_expected gives what those lines must say for the module's general record of CNFMAST.001
(master.py), so that a phase compares the listing with what it set through one table.

packet_rates reads the "Module Communication" section's packet rates (each connection's, each device's
and the channel's sum); check_packet_rates compares them with the RPIs of the saved connection records.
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


COMMUNICATION = "Module Communication"


def number(text, where):
    try:
        return float(text)
    except ValueError:
        raise RecordError("%s: %r is no number" % (where, text))


def packet_rates(folder):
    """The "Module Communication" section's packet rates: {"devices": {number: {"connections": [rate, ...],
    "device": rate}}, "total": rate}, each connection's rate in the order listed (a rack's modules after
    the device's own), as numbers. A device without its total line, or no summary, raises RecordError."""
    path = pathlib.Path(folder) / "protocol configuration.lst"
    lines = path.read_bytes().decode("latin-1").split("\r\n")
    # Read line by line from the title on: a device's line over its dashes would pass for a title.
    start = next((k for k, line in enumerate(lines) if line.strip() == COMMUNICATION), None)
    if start is None:
        raise RecordError("%s: no section %s" % (path.name, COMMUNICATION))
    devices, device, total = {}, None, None
    for n, line in enumerate(lines[start + 1:]):
        if total is not None:
            break
        where = "%s %s line %d" % (path.name, COMMUNICATION, n + 1)
        stripped = line.strip()
        name, sep, value = stripped.partition("=")
        name, value = name.strip(), value.strip()
        if stripped.startswith("Device:"):
            device = dict(connections=[], device=None)
            devices[int(number(stripped[len("Device:"):].strip(), where))] = device
        elif sep and name == "Packet/seconds":
            if device is None:
                raise RecordError("%s: a connection's rate before any device" % where)
            device["connections"].append(number(value, where))
        elif sep and name == "Packet/Seconds for the Device":
            if device is None:
                raise RecordError("%s: a device's rate before any device" % where)
            device["device"] = number(value, where)
        elif sep and name == "Packet/Seconds for all the Configuration":
            total = number(value, where)
    for station, device in devices.items():
        if device["device"] is None:
            raise RecordError("%s %s: device %d without its Packet/Seconds for the Device" % (path.name, COMMUNICATION, station))
    if total is None:
        raise RecordError("%s %s: no Packet/Seconds for all the Configuration" % (path.name, COMMUNICATION))
    return dict(devices=devices, total=total)


def record_rate(connection):
    """Packets a second of a saved connection record: one a direction that carries data (a connection type
    other than null), at that direction's RPI (microseconds)."""
    return sum(1e6 / connection[rpi] for kind, rpi in (("ot_type", "ot_rpi"), ("to_type", "to_rpi"))
               if connection[kind] != 0 and connection[rpi])


def check_packet_rates(folder, fail, connections=None):
    """Fails on each packet rate of the listing that differs from the RPIs of the connection records
    (CNFEIPIO.101's, or CONNECTIONS): a device's connections' rates (as a set, the records' order being the
    module's), each device's sum, and the channel's sum over all; and on a device listed without records or
    with records and not listed. Returns the listed rates, or None."""
    import records
    try:
        listed = packet_rates(folder)
        if connections is None:
            connections = records.block_file_connections(pathlib.Path(folder) / "CNFEIPIO.101")[0]
    except (OSError, RecordError) as e:
        fail(str(e))
        return None
    near = lambda a, b: abs(a - b) <= 1e-3 * max(1.0, abs(b))
    by_station = {}
    for c in connections:
        by_station.setdefault(c["station"], []).append(record_rate(c))
    where = "protocol configuration.lst %s" % COMMUNICATION
    for station in sorted(set(by_station) | {s for s, d in listed["devices"].items() if d["connections"]}):
        device = listed["devices"].get(station)
        saved = sorted(by_station.get(station, []))
        if device is None:
            fail("%s: no device %03d, whose records give rates %s" % (where, station, saved))
            continue
        shown = sorted(device["connections"])
        if len(shown) != len(saved) or not all(near(a, b) for a, b in zip(shown, saved)):
            fail("%s: device %03d's connections at %s packets a second, its records' RPIs give %s"
                 % (where, station, shown, saved))
        if not near(device["device"], sum(saved)):
            fail("%s: device %03d's Packet/Seconds for the Device is %g, its records' RPIs give %g"
                 % (where, station, device["device"], sum(saved)))
    whole = sum(sum(rates) for rates in by_station.values())
    if not near(listed["total"], whole):
        fail("%s: Packet/Seconds for all the Configuration is %g, the records' RPIs give %g"
             % (where, listed["total"], whole))
    return listed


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
