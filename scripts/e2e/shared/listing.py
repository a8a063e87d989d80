#!/usr/bin/env python3
"""The channel listing's "TCP/IP Information" section ("protocol configuration.lst"), decoded line by
line: every "name = value" line of its groups (General, SNMP) by name, blanks squeezed out of the value.
A missing section, a line that is no group head, no blank and no "name = value", or a name given twice
raises RecordError naming the file, the section and the line.

tcpip_expected gives what those lines must say for the module's general record of CNFMAST.001
(master.py), so that a phase compares the listing with what it set through one table.

packet_rates reads the "Module Communication" section's packet rates (each connection's, each device's
and the channel's sum); check_packet_rates compares them with the RPIs of the saved connection records.
expert_connections reads the expert connection listing ("EIP Connection board<n> channel<m>.lst") whole:
every line in its place of a device's, a module's or a connection's block; check_expert compares each
listed connection, field by field, with the saved connection records.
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
    if general["address_mode"] != 0:
        # Flash or BOOTP: the record holds no addresses (zero), the listing the configured address alone,
        # as the module's TCP/IP list shows it (no mask, no gateway).
        del wanted["Gateway Address"], wanted["Subnet Mask"]
        wanted["IP Address"] = (expected or {}).get("IP Address", lines.get("IP Address"))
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


EXPERT = "EIP Connection board*.lst"
DASHES = "-" * 34
# A connection's block, line by line after its rule: (indent, label, value) with value "n" a number, "nx"
# a number and its hexadecimal, "bytes" bytes as "0x.. ", "text" the rest of the line, None a group's
# head (its label then ends the line, blanks after it allowed).
EXPERT_BLOCK = [
    (2, "Connection Name", "text"), (2, "Connection Status", None), (4, "General Status", "n"),
    (4, "Extended Status", "n"), (2, "Connection Flags", "n"), (2, "Target Device ID", None),
    (4, "Vendor ID", "n"), (4, "Product Type", "n"), (4, "Product Code", "n"), (4, "Major revision", "n"),
    (4, "Minor revision", "n"), (2, "CS Data Index Number", "n"), (2, "Net Connection Parameters", None),
    (4, "Connection Timeout Multiplier", "n"), (4, "Transport Class and Trigger", "n"), (4, "RPI OT", "n"),
    (4, "NET OT", "nx"), (4, "RPI TO", "n"), (4, "NET TO", "nx"), (2, "Connection Path", None),
    (4, "Path Size", "n"), (4, "reserved", "n"), (4, "Path", "bytes"), (2, "Config1", None), (4, "Size", "n"),
    (4, "Data", "bytes"), (2, "Config2", None), (4, "Size", "n"), (4, "Data", "bytes"), (2, "Proxy Device ID", None),
    (4, "vendor_id", "n"), (4, "product_type", "n"), (4, "product_code", "n"), (4, "major_rev", "n"),
    (4, "minor_rev", "n"), (1, "Implementation defined", None), (4, "wRevision", "n"), (4, "wEquipmentNumber", "n"),
    (4, "wDataInSize", "n"), (4, "wDataInOffset", "n"), (4, "wDataOutSize", "n"), (4, "wDataOutOffset", "n"),
]


def _expert_value(kind, text, where):
    try:
        if kind == "n":
            return int(text)
        if kind == "nx":
            number, hexadecimal = text.split(" ")
            if int(hexadecimal, 16) != int(number) or not hexadecimal.startswith("0x"):
                raise ValueError
            return int(number)
        if kind == "bytes":
            if text and not text.endswith(" "):
                raise ValueError
            return bytes(int(b, 16) for b in text.split())
    except ValueError:
        raise RecordError("%s: %r is no %s" % (where, text, {"n": "number", "nx": "number and its hex",
                                                            "bytes": "list of bytes"}[kind]))
    return text


def expert_connections(folder):
    """The expert connection listing read whole: [{"number", "name", "connections": [...], "modules": [{"label",
    "connections": [...]}]}] in the file's order, each connection {"Group/Label": value} (a field under no
    group by its label alone). A line out of its place, a device or a module listed twice, a connection
    named twice in one device or module, or a block cut short raises RecordError naming the line."""
    folder = pathlib.Path(folder)
    found = sorted(folder.glob(EXPERT))
    if len(found) != 1:
        raise RecordError("%s: %d expert connection listings, not 1" % (folder, len(found)))
    path = found[0]
    text = path.read_bytes().decode("latin-1")
    if not text.endswith("\r\n"):
        raise RecordError("%s: does not end with a line's end" % path.name)
    lines = text[:-2].split("\r\n")
    devices, k = [], 0
    owner = None  # the device or module whose connections follow

    def where(n):
        return "%s line %d" % (path.name, n + 1)
    while k < len(lines):
        if lines[k] != "":
            raise RecordError("%s: %r where a blank line opens a block" % (where(k), lines[k]))
        head = lines[k + 1:k + 4]
        if head[:2] == [DASHES, DASHES] and len(head) == 3 and head[2].startswith("Equipment number "):
            number, _, name = head[2][len("Equipment number "):].partition(" ")
            if not number.isdigit() or any(d["number"] == int(number) for d in devices):
                raise RecordError("%s: device %r listed twice or no number" % (where(k + 3), number))
            owner = dict(number=int(number), name=name, connections=[], modules=[])
            devices.append(owner)
            k += 4
        elif head[:1] == [DASHES] and len(head) >= 2 and head[1].startswith("  Module "):
            label = head[1][len("  Module "):]
            if not devices or not label or any(m["label"] == label for m in devices[-1]["modules"]):
                raise RecordError("%s: module %r outside a device, without a label, or listed twice"
                                  % (where(k + 2), label))
            owner = dict(label=label, connections=[])
            devices[-1]["modules"].append(owner)
            k += 3
        elif lines[k + 1:k + 2] == ["  =================="]:
            if owner is None:
                raise RecordError("%s: a connection before any device" % where(k + 1))
            k += 2
            connection, group = {}, None
            for indent, label, kind in EXPERT_BLOCK:
                if k >= len(lines):
                    raise RecordError("%s: the connection's block ends before %s" % (path.name, label))
                line = lines[k]
                prefix = " " * indent + label
                if kind is None:
                    if line.rstrip(" ") != prefix:
                        raise RecordError("%s: %r where %r heads a group" % (where(k), line, label))
                    group = label
                else:
                    if not line.startswith(prefix + " ") and not (kind == "bytes" and line == prefix + " "):
                        raise RecordError("%s: %r where %r is listed" % (where(k), line, label))
                    if indent == 2:
                        group = None
                    connection["%s/%s" % (group, label) if group else label] = \
                        _expert_value(kind, line[len(prefix) + 1:], where(k))
                k += 1
            if any(c["Connection Name"] == connection["Connection Name"] for c in owner["connections"]):
                raise RecordError("%s: connection %r listed twice" % (where(k - 1), connection["Connection Name"]))
            owner["connections"].append(connection)
        else:
            raise RecordError("%s: %r opens no device, module or connection" % (where(k + 1), lines[k + 1:k + 2]))
    return devices


def expert_fields(record):
    """What the expert listing shows of a decoded connection record, as expert_connections names it."""
    net = lambda p: p["size"] | p["variable"] << 9 | p["priority"] << 10 | p["type"] << 13 | p["owner"] << 15
    part = lambda prefix: {k[len(prefix):]: v for k, v in record.items() if k.startswith(prefix)}
    proxy = record["proxy"]
    return {
        "Connection Name": record["name"], "Connection Status/General Status": record["status"][0],
        "Connection Status/Extended Status": record["status"][1], "Connection Flags": record["flags"],
        "Target Device ID/Vendor ID": record["vendor"], "Target Device ID/Product Type": record["product_type"],
        "Target Device ID/Product Code": record["product_code"], "Target Device ID/Major revision": record["major"],
        "Target Device ID/Minor revision": record["minor"],
        # Printed as a signed number: the index "none", 0xFFFFFFFF, shows as -1.
        "CS Data Index Number": record["cs_index"] - (1 << 32 if record["cs_index"] >= 1 << 31 else 0),
        "Net Connection Parameters/Connection Timeout Multiplier": record["multiplier"],
        "Net Connection Parameters/Transport Class and Trigger":
            record["transport_class"] | record["trigger"] << 4 | record["direction"] << 7,
        "Net Connection Parameters/RPI OT": record["ot_rpi"], "Net Connection Parameters/NET OT": net(part("ot_")),
        "Net Connection Parameters/RPI TO": record["to_rpi"], "Net Connection Parameters/NET TO": net(part("to_")),
        "Connection Path/Path Size": record["path_words"], "Connection Path/reserved": 0,
        "Connection Path/Path": record["path"], "Config1/Size": len(record["config1"]),
        "Config1/Data": record["config1"], "Config2/Size": len(record["config2"]), "Config2/Data": record["config2"],
        "Proxy Device ID/vendor_id": proxy[0], "Proxy Device ID/product_type": proxy[1],
        "Proxy Device ID/product_code": proxy[2], "Proxy Device ID/major_rev": proxy[3],
        "Proxy Device ID/minor_rev": proxy[4], "Implementation defined/wRevision": record["revision"],
        "Implementation defined/wEquipmentNumber": record["station"],
        "Implementation defined/wDataInSize": record["in_size"],
        "Implementation defined/wDataInOffset": record["in_offset"],
        "Implementation defined/wDataOutSize": record["out_size"],
        "Implementation defined/wDataOutOffset": record["out_offset"],
    }


def check_expert(folder, fail, connections):
    """Fails on each difference between the expert connection listing, read whole, and the saved
    connection records (CONNECTIONS, decoded from CNFEIPIO.101): each device listed once with the
    connections its records hold, in their order (its own, then its modules' by slot), every field the
    same; a device with records not listed, or listed without records. Returns the devices listed, or None."""
    try:
        devices = expert_connections(folder)
    except (OSError, RecordError) as e:
        fail(str(e))
        return None
    by_station = {}
    for c in connections:
        by_station.setdefault(c["station"], []).append(c)
    listed = {d["number"]: d for d in devices}
    for station in sorted(set(by_station) | set(listed)):
        device = listed.get(station)
        if device is None:
            fail("the expert connection listing has no device %d, whose records are %s"
                 % (station, [c["name"] for c in by_station[station]]))
            continue
        shown = device["connections"] + [c for m in device["modules"] for c in m["connections"]]
        saved = by_station.get(station, [])
        if len(shown) != len(saved):
            fail("the expert connection listing gives device %d %d connections, its records %d"
                 % (station, len(shown), len(saved)))
        for k, (got, record) in enumerate(zip(shown, saved)):
            for field, value in expert_fields(record).items():
                if got.get(field) != value:
                    fail("the expert connection listing, device %d connection %d (%s): %s is %r, its record %r"
                         % (station, k, record["name"], field, got.get(field), value))
    return devices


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
