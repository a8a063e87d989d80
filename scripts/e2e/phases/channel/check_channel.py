#!/usr/bin/env python3
"""What scripts/e2e/phases/channel/run.sh's three starts saved, read from the E2E configuration's folder:
  set FOLDER SCRIPT ARTIFACTS       the modular adapter's DHCP entry by host name ("rack_dhcp") in CNFMAST.001
                                   and Dravo.BIN, field by field (its mask and gateway the module's: the mask
                                   narrowed here, the gateway configure's); the SNMP agent managed with its
                                   location and contact, configure's communities and managers kept, in both
                                   and in the listing
  reopen FOLDER SCRIPT ARTIFACTS    the same entry by MAC address (00 1D 9C 12 34 56)
  restore FOLDER SCRIPT ARTIFACTS   no DHCP entry of the adapter; the agent neither managed nor located; the plain
                                   adapter's port settings in words, read and then with DHCP chosen
Each also checks the played script's steps and screenshots. Other phases may have added devices: the
adapter is found by its address (10.78.0.11), never by its place."""
import pathlib
import sys

import check
import check_configure
import check_reopen
import image
import listing
import master
from records import RecordError

ADDRESS = bytes([10, 78, 0, 11])
HOST = b"rack_dhcp"
MAC = bytes([0x00, 0x1D, 0x9C, 0x12, 0x34, 0x56])
LOCATION, CONTACT = b"lab_e2e", b"ops_e2e"
MASK = "255.255.255.128"


def device_section(folder):
    text = (folder / "protocol configuration.lst").read_bytes().decode("latin-1")
    sections = check.listing_sections(text)
    for title, lines in sections.items():
        if title.startswith("Device") and check.listing_value(lines, "IP Address") == "10.78.0.11":
            return lines, text
    check.fail("protocol configuration.lst: no device at 10.78.0.11")
    return [], text


def check_records(folder, mode):
    """The module's DHCP entries and SNMP settings, decoded from CNFMAST.001 and compared field by field
    with what the script set (the entry's mask and gateway: the module's); the image against the block
    files; the listing's TCP/IP lines against the general record."""
    try:
        saved = master.read_master(folder / "CNFMAST.001")
    except (OSError, RecordError) as e:
        return check.fail(str(e))
    general = saved["general"]
    served = [e for e in saved["dhcp"] if e["address"] == ".".join(map(str, ADDRESS))]
    # The module's mask as the script set it (narrowed, then put back) and its gateway as configure typed
    # it: the entry takes both from the module.
    mask = "255.255.255.0" if mode == "restore" else MASK
    for line in master.mismatches(general, dict(mask=mask, gateway=check_configure.MODULE["gateway"]),
                                  "CNFMAST.001 general record"):
        check.fail(line)
    entry = dict(address="10.78.0.11", mask=MASK, gateway=check_configure.MODULE["gateway"])
    wanted = {"set": [dict(entry, identifier=HOST.decode(), kind=2)],
              "reopen": [dict(entry, identifier=MAC.hex(" ").upper(), kind=0)], "restore": []}[mode]
    if len(served) != len(wanted):
        check.fail("CNFMAST.001: %d DHCP entries serve 10.78.0.11, not %d" % (len(served), len(wanted)))
    for got, fields in zip(served, wanted):
        for line in master.mismatches(got, fields, "CNFMAST.001 DHCP entry of 10.78.0.11"):
            check.fail(line)
    managed = mode != "restore"
    snmp = dict(location=LOCATION.decode() if managed else "", contact=CONTACT.decode() if managed else "")
    for line in master.mismatches(general, snmp, "CNFMAST.001 general record"):
        check.fail(line)
    if bool(general["snmp_flags"] & 2) != managed:
        check.fail("CNFMAST.001 general record: snmp_flags is %#x, %s" % (general["snmp_flags"],
                                                                          "not managed" if managed else "managed"))
    # The communities, managers and authentication trap configure typed are kept through the SNMP page's
    # changes.
    kept = {k: v for k, v in check_configure.SNMP.items() if k not in ("location", "contact", "snmp_flags")}
    for line in master.mismatches(general, kept, "CNFMAST.001 general record"):
        check.fail(line)
    if general["snmp_flags"] & 1 != check_configure.SNMP["snmp_flags"] & 1:
        check.fail("CNFMAST.001 general record: snmp_flags is %#x, its authentication trap not configure's"
                   % general["snmp_flags"])
    image.check_image(folder, check.fail, network=dict(mask=mask, gateway=check_configure.MODULE["gateway"]),
                      snmp=dict(snmp, **kept))
    listed = {name: check_configure.LISTED[name] for name in ("Gateway Address", "SNMP Manager 1", "SNMP Manager 2",
              "SNMP Set Community", "SNMP Get Community", "SNMP Trap Community", "SNMP Authentication Trap")}
    listing.check_tcpip(folder, general, check.fail, dict(listed, **{
        "SNMP Managed": "Yes" if managed else "No", "Subnet Mask": mask,
        "SNMP Location": snmp["location"], "SNMP Contact": snmp["contact"]}))


def check_saved(folder, mode):
    check_records(folder, mode)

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
