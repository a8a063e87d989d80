#!/usr/bin/env python3
"""What scripts/e2e/phases/channel/run.sh's three starts saved, read from the E2E configuration's folder:
  set FOLDER SCRIPT ARTIFACTS       the modular adapter's DHCP entry by host name ("rack_dhcp") in CNFMAST.001
                                   and Dravo.BIN; the SNMP agent managed with its location and contact
  reopen FOLDER SCRIPT ARTIFACTS    the same entry by MAC address (00 1D 9C 12 34 56)
  restore FOLDER SCRIPT ARTIFACTS   no DHCP entry of the adapter; the agent neither managed nor located; the plain
                                   adapter's port settings in words, read and then with DHCP chosen
Each also checks the played script's steps and screenshots. Other phases may have added devices: the
adapter is found by its address (10.78.0.11), never by its place."""
import pathlib
import struct
import sys

import check
import check_reopen

ADDRESS = bytes([10, 78, 0, 11])
HOST = b"rack_dhcp"
MAC = bytes([0x00, 0x1D, 0x9C, 0x12, 0x34, 0x56])
LOCATION, CONTACT = b"lab_e2e", b"ops_e2e"


def dhcp_entries(data):
    """The identifier kinds of the DHCP entries (32 bytes: identifier 16, address 4, mask 4, gateway 4,
    kind u32) that serve the adapter by host name and by MAC address."""
    found = {}
    for name, identifier in (("host", HOST.ljust(16, b"\0")), ("mac", MAC.ljust(16, b"\0"))):
        at = data.find(identifier + ADDRESS)
        if at >= 0 and at + 32 <= len(data):
            found[name] = struct.unpack_from("<I", data, at + 28)[0]
    return found


def device_section(folder):
    text = (folder / "protocol configuration.lst").read_bytes().decode("latin-1")
    sections = check.listing_sections(text)
    for title, lines in sections.items():
        if title.startswith("Device") and check.listing_value(lines, "IP Address") == "10.78.0.11":
            return lines, text
    check.fail("protocol configuration.lst: no device at 10.78.0.11")
    return [], text


def check_saved(folder, mode):
    master = (folder / "CNFMAST.001").read_bytes()
    image = (folder / "Dravo.BIN").read_bytes()
    expected = {"set": {"host": 2}, "reopen": {"mac": 0}, "restore": {}}[mode]
    for name, data in (("CNFMAST.001", master), ("Dravo.BIN", image)):
        got = dhcp_entries(data)
        if got != expected:
            check.fail("%s: the adapter's DHCP entries (identifier: kind) are %r, not %r" % (name, got, expected))
    snmp = LOCATION.ljust(32, b"\0") + CONTACT.ljust(32, b"\0")
    at = master.find(snmp)
    if mode == "restore":
        if LOCATION in master or CONTACT in master:
            check.fail("CNFMAST.001: the SNMP location or contact is still there")
    elif at < 0 or at + 68 > len(master):
        check.fail("CNFMAST.001: no SNMP location %r and contact %r" % (LOCATION, CONTACT))
    elif struct.unpack_from("<I", master, at + 64)[0] & 2 == 0:
        check.fail("CNFMAST.001: the SNMP flags after the contact do not say managed")

    lines, text = device_section(folder)
    # The listing's values with their blanks squeezed out.
    want = {"set": ("Yes", "HostName", "rack_dhcp"), "reopen": ("Yes", "MACAddress", None),
            "restore": ("No", None, None)}[mode]
    for name, value in zip(("DHCP Enabled", "DHCP Identification", "Host Name"), want):
        if value is not None and check.listing_value(lines, name) != value:
            check.fail("protocol configuration.lst: the adapter's %s is %r, not %s"
                       % (name, check.listing_value(lines, name), value))
    managed = check.listing_value(text.split("\r\n"), "SNMP Managed")
    if managed != ("No" if mode == "restore" else "Yes"):
        check.fail("protocol configuration.lst: SNMP Managed is %r" % managed)


def check_port_words(artifacts):
    """The Port Configuration page's two dumps: the switches as the device gave them, then with DHCP
    chosen; each shown as a word after its row's name."""
    lists = [texts for widget, title, texts in check_reopen.dumped(artifacts)
             if widget.startswith("QTreeWidget #13605") and "Address Type" in [title] + texts]
    wanted = [{"Address Type": "Static", "DNS Enabled": "No"}, {"Address Type": "DHCP", "DNS Enabled": "No"}]
    shown = [{name: texts[texts.index(name) + 1] for name in ("Address Type", "DNS Enabled") if name in texts[:-1]}
             for texts in lists]
    at = 0
    for rows in wanted:
        at = next((i for i in range(at, len(shown)) if shown[i] == rows), None)
        if at is None:
            check.fail("Port Configuration: no dump shows %r (dumped: %r)" % (rows, shown))
            return


def main():
    mode, folder, script, artifacts = sys.argv[1], *(pathlib.Path(a) for a in sys.argv[2:5])
    checks = [lambda: check_saved(folder, mode)]
    if mode == "restore":
        checks.append(lambda: check_port_words(artifacts))
    return check.run_phase_checks("check_channel " + mode, script, artifacts, checks)


if __name__ == "__main__":
    sys.exit(main())
