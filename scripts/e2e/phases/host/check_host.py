#!/usr/bin/env python3
"""Checks what the host leg of an end-to-end run handed back to the host, with readers of its own.

Usage: check_host.py WORK ARTIFACTS LOCAL
WORK holds the host's folders (host/exchange, host/project with its tool folder Tools/Eip); ARTIFACTS
the phase's step log and screenshots; LOCAL the tool's own configuration folder of the host project.
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET
import zlib

import check
import check_configure
import image
import listing
import master
import tpfout
from check import fail, read_ini, u16, u32
from records import RecordError

SCREENSHOTS = ["01-host-start", "02-device-page", "03-changed", "03-bootp", "04-saved"]
# The module's address mode host.e2e sets on its TCP/IP sheet (2, BOOTP; configure left 0, Static).
BOOTP = 2


def check_screenshots(artifacts):
    for name in SCREENSHOTS:
        try:
            width, height, rows = check.read_png(artifacts / (name + ".png"))
        except (OSError, ValueError, zlib.error) as e:
            fail("%s.png: %s" % (name, e))
            continue
        if width < 640 or height < 480 or len(set(rows)) < 16:
            fail("%s.png: %dx%d with %d different bytes" % (name, width, height, len(set(rows))))


def parameters(path):
    """The ParameterItem names and values of a host exchange file."""
    items = ET.parse(path).getroot().find("SubsystemList/SubsystemItem/DeviceList/DeviceItem/ParameterList")
    if items is None:
        raise ValueError("%s: no parameter list" % path.name)
    return {item.get("Name"): item.get("Value") for item in items}


def check_image(path, master):
    """A binary configuration image: its length at 4, the CRC-32 of itself with bytes 4 to 11 zero at 8,
    and at 0 the word of the master block file's file-info bytes 32 and 33."""
    data = bytearray(path.read_bytes()) if path.is_file() else bytearray()
    if len(data) < 12:
        return fail("%s missing or shorter than its header" % path)
    if u32(data, 4) != len(data):
        fail("%s: length %d at 4, file %d bytes" % (path.name, u32(data, 4), len(data)))
    crc = u32(data, 8)
    data[4:12] = bytes(8)
    if zlib.crc32(bytes(data)) & 0xFFFFFFFF != crc:
        fail("%s: the CRC-32 at 8 is not the image's" % path.name)
    master = master.read_bytes()
    info = 16 + 16 * (master[10] + 1)
    if len(master) > info + 33 and u16(data, 0) != master[info + 32] * 256 + master[info + 33]:
        fail("%s: the word at 0 is not CNFMAST.001's file-info bytes 32 and 33" % path.name)


def stamp(folder):
    path = folder / "Synchro.ini"
    return read_ini(path).get(("SYNCHRO", "PROJECTTIMESTAMP")) if path.is_file() else None


def check_change(work, tool):
    """The device added on the host's project, with the name and comment typed on its page, is in the
    host's copy of the channel and its listing, and nowhere in the E2E configuration it came from."""
    listing = (tool / "protocol configuration.lst").read_bytes().decode("latin-1")
    for key, value in (("Topic Name", "HostAdapter"), ("Comment", "Host leg")):
        if not re.search(r"^\s*%s\s*= %s\s*$" % (key, re.escape(value)), listing, re.M):
            fail("the host's listing does not give %s = %s" % (key, value))
    if b"HostAdapter" not in (tool / "EipIOBin.10").read_bytes():
        fail("the host's channel EipIOBin.10 does not hold the device HostAdapter")
    e2e = work / "home/.local/share/tarvic/Config/E2E"
    touched = [p.name for p in e2e.iterdir() if p.is_file() and b"HostAdapter" in p.read_bytes()]
    if touched:
        fail("the E2E configuration changed with the host's project: %s" % touched)


def check_report(project, tool):
    """TPF_OUT.XML's channel status, decoded: the module's address mode (BOOTP) and its input and output sizes in
    bytes (the 16-byte health table and the devices' data: the plain adapter 4 each way, the rack 4 + 2
    each way, the host's adapter 4 each way), as the host's copy of CNFMAST.001 gives them too; and the
    image handed to the host against that copy's block files."""
    try:
        report = tpfout.read_tpf_out(project / "TPF_OUT.XML")
        general = master.read_master(tool / "CNFMAST.001")["general"]
    except (OSError, RecordError) as e:
        return fail(str(e))
    expected = {"DeviceIPConfiguration": "BOOTP", "InputDataRealSizeinByte": 16 + 4 + 6 + 4,
                "OutputDataRealSizeinByte": 4 + 6 + 4}
    saved = {"DeviceIPConfiguration": {0: "Static", 1: "Flash", 2: "BOOTP"}.get(general["address_mode"]),
             "InputDataRealSizeinByte": general["input_size"], "OutputDataRealSizeinByte": general["output_size"]}
    for name, value in expected.items():
        if report.get(name) != value or saved[name] != value:
            fail("TPF_OUT.XML: %s is %r, CNFMAST.001 gives %r, not %r" % (name, report.get(name), saved[name], value))
    # The module's settings configure typed (none the board's default) and its address mode BOOTP, in the
    # host's copy of CNFMAST.001, its image and its listing, field by field.
    # An address the module takes by BOOTP is none the configuration gives it: the record and the image hold
    # zero addresses, the listing the configured address alone.
    module = dict(check_configure.MODULE, address="0.0.0.0", mask="0.0.0.0", gateway="0.0.0.0", address_mode=BOOTP)
    for line in master.mismatches(general, module, "the host's CNFMAST.001 general record"):
        fail(line)
    image.check_image(tool, fail, name="PLC1.BIN", network=module, snmp=check_configure.SNMP)
    listed = {k: v for k, v in check_configure.LISTED.items() if k not in ("Gateway Address", "Subnet Mask")}
    listing.check_tcpip(tool, general, fail, dict(listed, **{"Address Mode": "BOOTP"}))


def check_host(work, local):
    host = work / "host"
    project = host / "project"
    tool = project / "Tools/Eip"
    if (host / "exchange/TPF_IN.XML").exists():
        fail("the host's TPF_IN.XML was not taken away after reading")
    out = parameters(project / "TPF_OUT.XML")
    expected = {"DeviceName": "PLC1", "ProjectUniqueID": "E2E-0009", "ProjectStatus": "ToBeSynchronized",
                "ExchgFileName_Device_ADR_Binary": "PLC1.BIN", "ExchgFileName_SymbolAndDataLayout": "PLC1.XSY"}
    for name, value in expected.items():
        if out.get(name) != value:
            fail("TPF_OUT.XML: %s is %r, not %r" % (name, out.get(name), value))
    device = ET.parse(project / "TPF_OUT.XML").getroot().find("SubsystemList/SubsystemItem/DeviceList/DeviceItem")
    if device is None or device.get("DeviceReference") != "PLC1_E2E-0009":
        fail("TPF_OUT.XML: the device reference is not PLC1_E2E-0009")
    # The channel reported its module's address (shown padded, as the channel shows it).
    if re.sub(r"\s", "", out.get("DeviceIPAddress") or "") != "10.78.0.10":
        fail("TPF_OUT.XML: DeviceIPAddress is %r, not the module's 10.78.0.10" % out.get("DeviceIPAddress"))
    # The image and the variables went to the project folder, the configuration to the tool folder.
    check_image(project / "PLC1.BIN", tool / "CNFMAST.001")
    for folder in (tool, local):
        if not (folder / "PLC1.BIN").is_file() or (folder / "PLC1.BIN").read_bytes() != \
                (project / "PLC1.BIN").read_bytes():
            fail("%s does not hold the project folder's PLC1.BIN" % folder)
    try:
        names = {v.get("name") for v in ET.parse(project / "PLC1.XSY").getroot().iter("variables")}
        if "PLC1_IN" not in names:
            fail("PLC1.XSY: no variable PLC1_IN (the host's device name)")
    except (OSError, ET.ParseError) as e:
        fail("PLC1.XSY: %s" % e)
    # Beside the copies, the list of what the program wrote there (".tarvic-copied").
    eds = sorted(p.name for p in (tool / "EDS").glob("*") if p.name != ".tarvic-copied")
    if eds != sorted(p.name for p in (local / "EDS").glob("*")):
        fail("the tool folder's EDS %s is not the configuration's" % eds)
    for folder in (tool, tool / "EDS"):
        if not (folder / ".tarvic-copied").is_file():
            fail("%s holds no list of what the program copied there" % folder)
    check_change(work, tool)
    check_report(project, tool)
    # One stamp, the last save's, in both "Synchro.ini" and in TPF_OUT.XML.
    stamps = {stamp(tool), stamp(local), out.get("ProjectTimeStamp")}
    if len(stamps) != 1 or None in stamps or "46000.250000000000" in stamps:
        fail("the stamps of the tool folder, the configuration and TPF_OUT.XML differ or are old: %s"
             % [stamp(tool), stamp(local), out.get("ProjectTimeStamp")])


def main():
    work, artifacts, local = (pathlib.Path(a) for a in sys.argv[1:4])
    script = pathlib.Path(__file__).with_name("host.e2e")
    for step in (lambda: check.check_steps(artifacts, script), lambda: check_screenshots(artifacts),
                 lambda: check_host(work, local)):
        try:
            step()
        except (OSError, ValueError, ET.ParseError) as e:
            fail(str(e))
    print("check_host: %s" % ("failed" if check.failures else "passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
