#!/usr/bin/env python3
"""The diagnostic pages phase of the end-to-end run: what the scanner reports, and the checks of what the
pages showed and what the devices received.

Usage:
  check_diagpages.py records FOLDER DIR     writes the scanner's diagnostic records into DIR (e2e-netns.sh
                                            --diag-dir) for the connections of the saved channel FOLDER
  check_diagpages.py after-step LOG TEXT FILE LINE DONE
                                            waits until the step log holds TEXT, then appends LINE to FILE
                                            and makes the file DONE (the script waits for it)
  check_diagpages.py check WORK ARTIFACTS RECORD BEFORE FOLDER
                                            the checks: the step log and screenshots, what the pages listed
                                            (the script's dumps), what each device received (RECORD, see
                                            check_act.py) and that nothing saved changed
"""
import pathlib
import re
import struct
import sys
import time

import check
import check_online
import diagnostic
from check import fail

SCRIPT = pathlib.Path(__file__).with_name("diagpages.e2e")

# The plain adapter's connection as the scanner reports it: not connected, the Forward Open refused with
# an extended status that CIP reserves; some counters and its peer's address.
PLAIN = dict(state=0x41, general=0x01, extended=0x0101, production=1000, consumption=2000, remote=0x0A4E000C)
# The modular adapter's modules: not connected, an error in the data segment at byte 5.
MODULE = dict(state=0x41, general=0x09, extended=0x0005)
PLAIN_INPUT = "0100 11223344"  # status word 1, then 4 bytes
PLAIN_OUTPUT = "0200 A0A1A2A3A4A5"  # status word 2, then 6 bytes
REFUSED = "status=0x08"  # the scanner answers "service not supported" for that record


def record(state, general, extended, production=0, consumption=0, remote=0):
    data = bytearray(150)
    struct.pack_into("<II", data, 6, production, consumption)
    struct.pack_into("<H", data, 22, state)
    struct.pack_into("<I", data, 58, remote)
    data[146] = general
    struct.pack_into("<H", data, 148, extended)
    return data.hex()


def write_records(folder, out):
    """The plain adapter's connection gets its record and its data; the modular adapter's own connection a
    refused record; its modules' connections their record and a refused data read. 1 when the listing
    does not tell the numbers."""
    plain = diagnostic.device_connections(folder, "Tarvic Test Adapter")
    modular = diagnostic.device_connections(folder, "E2E Modular Adapter")
    if not plain or len(modular) < 2:
        print("diagpages: the saved listing does not number the adapters' connections (%s, %s)"
              % (plain, modular), file=sys.stderr)
        return 1
    # The modular adapter's connections: its own first, then those of its modules.
    files = {"cnx-%d" % plain[0]: record(**PLAIN), "cnx-%d-in" % plain[0]: PLAIN_INPUT,
             "cnx-%d-out" % plain[0]: PLAIN_OUTPUT, "cnx-%d" % modular[0]: REFUSED}
    for n in modular[1:]:
        files["cnx-%d" % n] = record(**MODULE)
        files["cnx-%d-in" % n] = REFUSED
    for name, text in files.items():
        (out / name).write_text(text + "\n")
    print("diagpages: plain connection %d, modular connections %s" % (plain[0], modular))
    return 0


def after_step(log, text, path, line, done, limit=90.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if log.exists() and text in log.read_text(errors="replace"):
            with open(path, "a") as f:
                f.write(line + "\n")
            done.touch()
            print("diagpages: %s gets %r" % (path.name, line))
            return 0
        time.sleep(0.05)
    print("diagpages: the step log never said %r" % text, file=sys.stderr)
    return 1


def dumped(artifacts, control):
    """The texts control CONTROL showed in each dump of the step log (a list shows its first rows)."""
    dumps = []
    for line in (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines():
        if " dump " in line and re.search(r"#%d in " % control, line):
            dumps.append([t.strip() for t in re.findall(r'"((?:[^"\\]|\\.)*)"', line)[1:]])
    return dumps


def check_pages(artifacts):
    """The pages' dumps show the devices' values (responder.py and the records hold them); the script's
    text steps waited for the others."""
    rows = [
        # The plain adapter's Connection Manager, TCP/IP Interface (capability bits 2 and 4, its link
        # object's path) and Ethernet Link.
        (13605, "Open Requests", "11"), (13605, "Close Requests", "15"),
        (13605, "Configuration Capability", "DHCP Client Configuration Settable"),
        (13605, "Physical Link Path", "20 F6 24 01"),
        (13605, "Interface Speed", "100"), (13605, "Negotiation Status", "3"),
        # The Diagnostic page: the plain adapter's connection as the scanner reports it.
        (11173, "Input Status", str(PLAIN["state"])), (11173, "General Status", "0x1"),
        (11173, "Extended Status", "0x101"),
    ]
    shown = {}
    for control in {c for c, _, _ in rows}:
        for texts in dumped(artifacts, control):
            for name, value in zip(texts, texts[1:]):
                shown.setdefault((control, name), set()).add(value)
    for control, name, value in rows:
        values = shown.get((control, name), set())
        if value not in values:
            fail("list #%d: row %r shows %s, not %r" % (control, name, sorted(values) or "nothing", value))
    # The module's identity read that failed: the box names the device's error and the driver's status.
    log = (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace")
    box = re.search(r'box "[^"]*": "Error reading parameters from the device\.(.*?)" ->', log, re.S)
    if box is None or "An error is returned by the device." not in box.group(1) or \
            "function status 4." not in box.group(1):
        fail("the failed identity read's box does not say the device's error and status 4: %s"
             % (box.group(0) if box else "no box"))
    # The dumps' options: the input bytes as signed decimals (Base > Decimal), the output as 16-bit
    # words, low byte first (Format > 16 bits); each dump showed the plain hexadecimal bytes before.
    data_in = bytes.fromhex(PLAIN_INPUT.split()[1])
    data_out = bytes.fromhex(PLAIN_OUTPUT.split()[1])
    decimal = " ".join("%+04d" % (b - 256 if b > 127 else b) for b in data_in)
    words = " ".join("%02X%02X" % (data_out[i + 1], data_out[i]) for i in range(0, len(data_out), 2))
    for control, before, after in ((11184, data_in, decimal), (11187, data_out, words)):
        shown = [texts[0].strip() for texts in dumped(artifacts, control) if texts]
        plain = " ".join("%02X" % b for b in before)
        if plain not in shown or after not in shown or shown.index(plain) > shown.index(after):
            fail("dump #%d did not go from %r to %r through its options: %s" % (control, plain, after, shown))
    # Its I/O data: lengths and status words of both directions.
    for control, value in ((11196, "4"), (11186, "1"), (11195, "6"), (11191, "2")):
        if [value] not in dumped(artifacts, control):
            fail("edit #%d never showed %r: %s" % (control, value, dumped(artifacts, control)))


def requests(record, role):
    path = record / ("%s.txt" % role)
    return path.read_text().splitlines() if path.is_file() else []


def check_received(record, folder):
    plain_number = diagnostic.plain_connection(folder)
    scanner = requests(record, "scanner")
    cnx = "class=0x301 instance=%s" % hex(plain_number or 0)
    # Reset of the counters, then their refresh switched on, for the plain adapter's connection only.
    if not any(line.startswith("service=0x63 " + cnx + " ") for line in scanner):
        fail("the scanner never received the counters' reset of connection %s" % plain_number)
    if not any(line.startswith("service=0x10 " + cnx + " attribute=0x1 data=0100") for line in scanner):
        fail("the scanner never received the counters' refresh switched on for connection %s" % plain_number)
    others = [line for line in scanner if line.startswith(("service=0x63 ", "service=0x10 class=0x301"))
              and cnx + " " not in line]
    if others:
        fail("counters of other connections were touched: %s" % others)
    plain = requests(record, "plain")
    # Reset Device: the Identity object's reset, once.
    resets = [line for line in plain if line.startswith("service=0x5 class=0x1 instance=0x1 ")]
    if len(resets) != 1:
        fail("the plain adapter received %d Identity resets, not 1" % len(resets))
    # Its TCP/IP object answers single attributes only: the port settings were read one by one.
    singles = {line.split()[3] for line in plain if line.startswith("service=0xe class=0xf5 instance=0x1 ")}
    missing = {"attribute=0x%x" % a for a in range(1, 7)} - singles
    if missing:
        fail("TCP/IP attributes never read one by one: %s" % sorted(missing))
    # The Ethernet Link object read when chosen, again by Refresh, and by the port settings' read.
    links = [line for line in plain if line.startswith("service=0x1 class=0xf6 instance=0x1 ")]
    if len(links) < 3:
        fail("the plain adapter's Ethernet Link was read %d times, not at least 3" % len(links))
    # Reset Module on the first slot module: the Identity reset routed to slot 1 through the backplane.
    modular = requests(record, "modular")
    routed = [line for line in modular if line.startswith("service=0x52 class=0x6 instance=0x1 ")]
    reset = [line for line in routed if "050220012401" in line and line.endswith("01000101")]
    if len(reset) != 1:
        fail("the modular adapter received %d Identity resets routed to slot 1, not 1: %s" % (len(reset), routed))
    if not any(line.split("data=")[1][8:20] == "010220012401" for line in routed):
        fail("the first slot module's identity was never read through the backplane: %s" % routed)


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    command, args = argv[1], [pathlib.Path(a) for a in argv[2:]]
    if command == "records":
        return write_records(args[0], args[1])
    if command == "after-step":
        return after_step(args[0], argv[3], args[2], argv[5], args[4])
    if command == "check":
        work, artifacts, record, before, folder = args
        return check.run_phase_checks("diagpages", SCRIPT, artifacts, [
            lambda: check_pages(artifacts), lambda: check_received(record, folder),
            lambda: check_online.check_unchanged(work, before, "diagpages")])
    print("check_diagpages.py: unknown command " + command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
