#!/usr/bin/env python3
"""What slave.e2e left in the configuration SLAVE (kept by scripts/e2e/phases/slave/run.sh): the local slave numbered 20
(configuration assembly 150, inputs 101 left at 12 bytes, outputs 100 left at 20 bytes, named SLAVE_IN)
and its copy numbered 21, each where it lands: the saved tree (keys written by the save, the copy's
place, the copied modular adapter's rack), the health bit offset and the copy's sheet as shown, the adapter EDS Slave1_0.eds, the records
of CNFEIPIO.101, CNFADMIO.101 and CNFMAST.001, the assembly blocks of Dravo.BIN and the listings; then
that the diagnostic start (slave-diag.e2e) showed the local slave's I/O data and sent its counters'
reset and refresh to the scanner (its refusals over the limit are its own steps).

Usage: check_slave.py SCRIPT ARTIFACTS SAVED-FOLDER
"""
import pathlib
import re
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check  # noqa: E402
from add_local_slave import Tree  # noqa: E402

fail = check.fail
NUMBERS = (20, 21)
CONFIG, INPUTS, OUTPUTS = (150, 0), (101, 12), (100, 20)


def blocks(path):
    """The records of each block of a block file (its table: kind, offset, count, record size)."""
    data = path.read_bytes()
    out = []
    for b in range(data[10]):
        _, offset, count, size, _ = struct.unpack_from("<BIHHI", data, 16 + 16 * b)
        out.append([data[offset + i * size:offset + (i + 1) * size] for i in range(count)])
    return out


def number(tree, element):
    """A numeric parameter's value, whatever its size."""
    field = tree.field(element, "Value")
    return int.from_bytes(field.raw, "little") if field is not None else None


def read_tree(folder):
    """The saved local slaves by number: their key, reference, name and the values the save wrote."""
    tree = Tree((folder / "EipIOBin.10").read_bytes())
    slaves = {}
    for node in tree.members(tree.root()):
        if tree.text(node, "Alias") != "SLAVE_EIP":
            continue
        values = {tree.text(m, "Key"): m for m in tree.members(node)}
        entry = {"key": tree.text(node, "Key"), "ref": tree.text(node, "Parent"),
                 "name": tree.text(values["TOPIC NAME"], "Value") if "TOPIC NAME" in values else None}
        for key in ("EQUIPMENT STATE", "GEN_CONN_ID", "LOCAL_SLAVE_ID"):
            entry[key] = number(tree, values[key]) if key in values else None
        for assy in ("ASSY_0", "ASSY_1", "ASSY_2"):
            members = {tree.text(m, "Key"): m for m in tree.members(values[assy])} if assy in values else {}
            entry[assy] = tuple(number(tree, members[k]) if k in members else None
                                for k in ("LINK_IO_ASSY_INSTANCE", "LINK_IO_ASSY_SIZE"))
        slaves[number(tree, values["KESTRANE NUMBER"])] = entry
    module = next(m for m in tree.members(tree.root()) if tree.text(m, "Key") == "TCPIP")
    address = {tree.text(m, "Key"): tree.field(m, "Value").raw for m in tree.members(module)}
    return slaves, address


def check_tree(slaves):
    if sorted(slaves) != list(NUMBERS):
        return fail("the saved tree holds local slaves %s, not %s" % (sorted(slaves), list(NUMBERS)))
    first, copy = slaves[20], slaves[21]
    if first["ref"] != "" or copy["ref"] != "TCPIP":
        fail("references %r and %r: the copy is not under the module's TCP/IP node" % (first["ref"], copy["ref"]))
    if first["name"] != "SLAVE_IN" or copy["name"] in ("SLAVE_IN", "", None):
        fail("names %r and %r: not SLAVE_IN and a free name of the copy" % (first["name"], copy["name"]))
    for n, slave in slaves.items():
        if (slave["ASSY_0"], slave["ASSY_1"], slave["ASSY_2"]) != (CONFIG, INPUTS, OUTPUTS):
            fail("local slave %d: assemblies %s, not %s" % (n, (slave["ASSY_0"], slave["ASSY_1"], slave["ASSY_2"]),
                                                          (CONFIG, INPUTS, OUTPUTS)))
        if slave["EQUIPMENT STATE"] != 1:
            fail("local slave %d: state %s, not active" % (n, slave["EQUIPMENT STATE"]))
    # Two identifiers per local slave, one connection number each, in the order of their numbers.
    if (first["LOCAL_SLAVE_ID"], copy["LOCAL_SLAVE_ID"]) != (1, 3):
        fail("local slave identifiers %s and %s, not 1 and 3" % (first["LOCAL_SLAVE_ID"], copy["LOCAL_SLAVE_ID"]))
    if first["GEN_CONN_ID"] is None or copy["GEN_CONN_ID"] != first["GEN_CONN_ID"] + 1:
        fail("connection identifiers %s and %s do not follow" % (first["GEN_CONN_ID"], copy["GEN_CONN_ID"]))


MODULAR_EDS = "002F000C07D10207.eds"


def check_rack_copy(folder):
    """The modular adapter and its copy: each with one rack whose key is its own, the copy's rack and
    slot groups keyed from the root's index (none shared with the original), the same modules in the
    same slots, and an equipment record of its own in CNFMAST."""
    tree = Tree((folder / "EipIOBin.10").read_bytes())
    racks = []
    for node in tree.members(tree.root()):
        values = {tree.text(m, "Key"): m for m in tree.members(node)} if tree.field(node, "Param") else {}
        if "INF_FILE_NAME" not in values or tree.text(values["INF_FILE_NAME"], "Value") != MODULAR_EDS:
            continue
        groups = [m for k, m in values.items() if k.startswith("GRP_CHASSISMODULE")]
        if len(groups) != 1:
            return fail("%s holds %d racks, not 1" % (tree.text(node, "Key"), len(groups)))
        slots = {}
        for m in tree.members(groups[0]):
            if tree.field(m, "Param") is None:
                continue
            inner = {tree.text(c, "Key"): c for c in tree.members(m)}
            slots[tree.text(m, "Key")] = (number(tree, inner["INDEX_SLOT"]), tree.text(inner["INF_FILE_NAME"], "Value"))
        racks.append((number(tree, values["KESTRANE NUMBER"]), tree.text(groups[0], "Key"), slots))
    if len(racks) < 2:
        return fail("the saved tree holds %d modular adapters, not the adapter and its copy" % len(racks))
    # The copy is the last child of the root; the original is the first modular adapter.
    (_, first_key, first), (station, copy_key, copy) = racks[0], racks[-1]
    others = racks[:-1]
    if copy_key in [r[1] for r in others] or not re.fullmatch(r"GRP_CHASSISMODULE_\d+", copy_key):
        fail("the copy's rack is keyed %r beside %s" % (copy_key, [r[1] for r in others]))
    shared = set(copy) & set().union(*(set(r[2]) for r in others))
    if shared or not all(re.fullmatch(r"GRP_MODULE_\d+", k) for k in copy):
        fail("the copy's slot groups are keyed %s (shared: %s)" % (sorted(copy), sorted(shared)))
    if sorted(first.values()) != sorted(copy.values()) or len(copy) < 2:
        fail("the copy's rack holds %s, the original's %s" % (sorted(copy.values()), sorted(first.values())))
    kinds = {r[0]: r[5] for r in blocks(folder / "CNFMAST.001")[2]}
    if kinds.get(station) != 39:
        fail("CNFMAST.001: the copy (station %s) has device kind %s, not 39" % (station, kinds.get(station)))


def dumped(log, line, control):
    """The text of a control in the dump of the script line given (logged before the step's own line)."""
    end = log.find("line %d: dump" % line)
    starts = [m.end() for m in re.finditer(r"line \d+: ", log[:max(end, 0)])]
    if end < 0 or not starts:
        return None
    found = re.search(r'dump +Q\w+ #%d in "[^"]*" +"([^"]*)"' % control, log[starts[-1]:end])
    return found.group(1) if found else None


def check_screen(script, log, slaves):
    lines = script.read_text().splitlines()
    dumps = [i + 1 for i, text in enumerate(lines) if text.strip() == "dump"]
    if len(dumps) != 2:
        return fail("slave.e2e has %d dump steps, not 2" % len(dumps))
    # After the first save: the health bit offset is the connection identifier the save assigned.
    shown = dumped(log, dumps[0], 11175)
    if 20 in slaves and shown != str(slaves[20]["GEN_CONN_ID"]):
        fail("the health bit offset shows %r, the saved connection identifier is %s" % (shown, slaves[20]["GEN_CONN_ID"]))
    if (dumped(log, dumps[0], 1002), dumped(log, dumps[0], 1004)) != ("12", "20"):
        fail("the saved sizes shown are not 12 and 20 bytes")
    # The copy's sheet: the next free number and a name of its own, taken by OK at once.
    if dumped(log, dumps[1], 11019) != "021" or dumped(log, dumps[1], 11018) in ("SLAVE_IN", None):
        fail("the copy's sheet shows %r and %r" % (dumped(log, dumps[1], 11019), dumped(log, dumps[1], 11018)))
    if "already exists for another device" in log:
        fail("a name of the local slave or its copy was refused")
    if not re.search(r'box "Tarvic": "This parameter value must between 1 and 505\.', log):
        fail("the input size 506 was not refused with its bounds")


def check_diagnostic(script, log, received):
    """The local slave's Diagnostic page on its I/O data: the lengths and status words of both directions;
    what the scanner received for its counters: one reset, then their refresh on and off, all for the
    local slave's identifier 1 (class 0x302), none for a connection."""
    lines = script.read_text().splitlines()
    dumps = [i + 1 for i, text in enumerate(lines) if text.strip() == "dump"]
    if len(dumps) != 1:
        return fail("slave-diag.e2e has %d dump steps, not 1" % len(dumps))
    shown = tuple(dumped(log, dumps[0], control) for control in (11196, 11186, 11195, 11191))
    if shown != ("12", "0", "20", "0"):
        fail("the local slave's I/O data show lengths and statuses %s, not 12, 0, 20, 0" % (shown,))
    counters = [line for line in received if line.startswith(("service=0x63 ", "service=0x10 class=0x30"))]
    want = ["service=0x63 class=0x302 instance=0x1 attribute=- data=",
            "service=0x10 class=0x302 instance=0x1 attribute=0x1 data=0100",
            "service=0x10 class=0x302 instance=0x1 attribute=0x1 data=0000"]
    if counters != want:
        fail("the scanner received for the counters %s, not %s" % (counters, want))


def check_eds(folder):
    text = (folder / "Slave1_0.eds").read_bytes().decode("latin-1")
    # Per local slave, in the order of the tree: its two assemblies (consumed, produced) and connections.
    assemblies = re.findall(r'(Assem\d+) =\r\n +"Local slave (\d+) (\w+)",\r\n +"[^"]*",\r\n +(\d+),', text)
    expected = [("Assem%d" % (2 * i + k + 1), str(n), word, str(size))
                for i, n in enumerate(NUMBERS) for k, (word, size) in enumerate((("output", 12), ("input", 20)))]
    if assemblies != expected:
        fail("Slave1_0.eds: assemblies %s, not %s" % (assemblies, expected))
    owner = '"20 04 24 %02X 2C %02X 2C %02X"' % (CONFIG[0], INPUTS[0], OUTPUTS[0])
    listen = '"20 04 24 %02X 2C C7 2C %02X"' % (CONFIG[0], OUTPUTS[0])
    for n, first in zip(NUMBERS, (1, 3)):
        for key, name, sizes, path in (
                (first, "listen only", r",0,,\s.*\r\n +,20,Assem%d," % (first + 1), listen),
                (first + 1, "exclusive owner", r",12,Assem%d,\s.*\r\n +,20,Assem%d," % (first, first + 1), owner)):
            entry = re.search(r"Connection%d =\r\n(.*?)\r\n\r\n" % key, text, re.S)
            body = entry.group(1) if entry else ""
            if '"Local slave %d %s"' % (n, name) not in body or path not in body or not re.search(sizes, body):
                fail("Slave1_0.eds: Connection%d is not local slave %d's %s with its sizes and path %s"
                     % (key, n, name, path))


def check_blocks(folder, slaves, address):
    eipio = blocks(folder / "CNFEIPIO.101")
    ids = {n: (slaves[n]["LOCAL_SLAVE_ID"], slaves[n]["GEN_CONN_ID"] + 1) for n in NUMBERS if n in slaves}
    # Block 6: station, formats (inputs 1, outputs 2), input, output and configuration instances.
    for n in NUMBERS:
        record = struct.pack("<HH6xHHH", n, 1 | 1 << 1 | 2 << 4, INPUTS[0], OUTPUTS[0], CONFIG[0])
        if record not in eipio[6]:
            fail("CNFEIPIO.101: no local-slave record %s" % record.hex(" "))
    # Block 4: per local slave its three assemblies with its identifier and connection number.
    assemblies = [struct.unpack("<7H", r) for r in eipio[4]]
    for n, (ident, connection) in ids.items():
        mine = [(a[0], a[1], a[2]) for a in assemblies if a[5:] == (ident, connection)]
        want = [(CONFIG[0], 1, CONFIG[1]), (INPUTS[0], 2, INPUTS[1]), (OUTPUTS[0], 3, OUTPUTS[1])]
        if mine != want:
            fail("CNFEIPIO.101: local slave %d's assemblies %s, not %s" % (n, mine, want))
    # Block 0: a local slave present, the last one's station, 6 assemblies and instances, the multicast
    # base from the module's address, 2 local slaves.
    ip, mask = (int.from_bytes(address[k][:4], "big") for k in ("GEN_IPADDR", "GEN_IPMASK"))
    summary = struct.pack("<HHHHIH", 1, 21, 6, 6, 0xEFC00100 + ((ip & ~mask) & 0x3FF) * 32, 2)
    if not eipio[0] or eipio[0][0][2:] != summary:
        fail("CNFEIPIO.101: summary %s, not ..%s" % (eipio[0][0].hex(" ") if eipio[0] else None, summary.hex(" ")))
    table = blocks(folder / "CNFADMIO.101")[1][0]
    count = struct.unpack_from("<H", table, 0)[0]
    entries = {struct.unpack_from("<H", table, 2 + 2 * i)[0]: (struct.unpack_from("<H", table, 514 + 2 * i)[0],
                                                               struct.unpack_from("<H", table, 1026 + 2 * i)[0])
               for i in range(count)}
    for n in NUMBERS:
        if entries.get(n) != (12, 20):
            fail("CNFADMIO.101: station %d's sizes %s, not 12 and 20" % (n, entries.get(n)))
    mast = blocks(folder / "CNFMAST.001")
    kinds = {r[0]: r[5] for r in mast[2]}
    for n in NUMBERS:
        if kinds.get(n) != ord("6"):
            fail("CNFMAST.001: station %d's device kind %s, not '6'" % (n, kinds.get(n)))
    # One message entry, the devices' explicit messaging (id 27, "MSGEIP"), counted in the general record.
    entry = bytes([27]) + b"MSGEIP".ljust(16, b"\0") + bytes(5)
    count = struct.unpack_from("<H", mast[0][0], 258)[0] if mast[0] else None
    if mast[1] != [entry] or count != 1:
        fail("CNFMAST.001: message entries %s (count %s), not the one MSGEIP entry" % ([e.hex() for e in mast[1]], count))
    # Dravo.BIN ends with one assembly block per record of CNFEIPIO block 4, in record order.
    codes = {1: (1, 0xFFFF), 2: (19, 0), 3: (2, 2), 4: (51, 3)}
    image = (folder / "Dravo.BIN").read_bytes()
    tail = b"".join(struct.pack("<7H", a[0], *codes[a[1]], a[2], a[5], a[6], a[3]) for a in assemblies)
    if not tail or not image.endswith(tail):
        fail("Dravo.BIN does not end with the assembly blocks of CNFEIPIO.101's %d assemblies" % len(assemblies))


def check_listings(folder, slaves):
    text = (folder / "protocol configuration.lst").read_bytes().decode("latin-1")
    for n in NUMBERS:
        if n not in slaves:
            continue
        block = r"Local Slave: %03d\r\n {2}-{29}\r\n +Connection Identifier += +%d\r\n" % (n, slaves[n]["GEN_CONN_ID"])
        if not re.search(block, text):
            fail("protocol configuration.lst: no lines of local slave %03d with its connection identifier" % n)
    items = (folder / "item configuration.lst").read_bytes().decode("latin-1")
    for n in NUMBERS:
        if not re.search(r"\[%03d\] E2E Local Slave\r\n(.*\r\n){0,6} +Input Module +0 +12\r\n" % n, items):
            fail("item configuration.lst: no input topic of 12 bytes under [%03d] E2E Local Slave" % n)


def main(argv):
    script, artifacts, folder = (pathlib.Path(a) for a in argv[1:4])
    state = {}

    def tree():
        state["slaves"], state["address"] = read_tree(folder)
        check_tree(state["slaves"])

    def screen():
        check_screen(script, (artifacts / "steps.log").read_text(errors="replace"), state.get("slaves", {}))

    def files():
        check_rack_copy(folder)
        check_eds(folder)
        check_blocks(folder, state.get("slaves", {}), state.get("address", {}))
        check_listings(folder, state.get("slaves", {}))

    status = check.run_phase_checks("slave", script, artifacts, [tree, screen, files], (KeyError, StopIteration))
    # The diagnostic start, over the limit (whose refusals are the script's own steps).
    diag_script, diag_artifacts = script.with_name("slave-diag.e2e"), artifacts.with_name("slave-diag")
    if not (diag_artifacts / "steps.log").is_file():
        fail("slave-diag.e2e was not played")
        return 1

    def diagnostic():
        received = diag_artifacts / "scanner.txt"
        check_diagnostic(diag_script, (diag_artifacts / "steps.log").read_text(errors="replace"),
                         received.read_text().splitlines() if received.is_file() else [])

    return check.run_phase_checks("slave-diag", diag_script, diag_artifacts, [diagnostic]) or status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
