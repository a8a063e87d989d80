#!/usr/bin/env python3
"""The host report "TPF_OUT.XML", decoded: the device item's reference and name, and every parameter item
with its value and variant type; the sizes as numbers, the address without its padding blanks. A file
that is not well-formed, a parameter missing, named twice or of another variant type, or a size that is
no number raises RecordError naming the file and the parameter.

Usage: tpfout.py FILE prints the decoded parameters."""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

from records import RecordError

# The full template's parameters and their variant types (None: written without one).
PARAMETERS = {"DeviceName": "31", "DeviceIPConfiguration": None, "DeviceIPAddress": None, "ProjectUniqueID": "31",
              "ProjectTimeStamp": "7", "ProjectStatus": "31", "InputDataRealSizeinByte": "23",
              "OutputDataRealSizeinByte": "23", "ExchgFileName_SymbolAndDataLayout": "31",
              "ExchgFileName_Device_ADR_Binary": "31"}
SIZES = ("InputDataRealSizeinByte", "OutputDataRealSizeinByte")
SHORT = ("DeviceName", "ProjectUniqueID", "ProjectStatus")


def read_tpf_out(path, full=True):
    """{"reference", "name", parameter: value, ...}; FULL: the template with every parameter."""
    path = pathlib.Path(path)
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        raise RecordError("%s: %s" % (path.name, e))
    device = root.find("SubsystemList/SubsystemItem/DeviceList/DeviceItem")
    items = None if device is None else device.find("ParameterList")
    if items is None:
        raise RecordError("%s: no DeviceItem with a ParameterList" % path.name)
    found = dict(reference=device.get("DeviceReference"), name=device.get("Name"))
    for item in items.findall("ParameterItem"):
        name = item.get("Name")
        where = "%s parameter %s" % (path.name, name)
        if name not in PARAMETERS:
            raise RecordError("%s: not a parameter of the report" % where)
        if name in found:
            raise RecordError("%s: given twice" % where)
        if item.get("VariantType") != PARAMETERS[name]:
            raise RecordError("%s: variant type %r, not %r" % (where, item.get("VariantType"), PARAMETERS[name]))
        value = item.get("Value")
        if value is None:
            raise RecordError("%s: no value" % where)
        if name in SIZES:
            if not value.isdigit():
                raise RecordError("%s: %r is no size" % (where, value))
            value = int(value)
        elif name == "DeviceIPAddress":
            value = re.sub(r"\s", "", value)
        found[name] = value
    missing = [n for n in PARAMETERS if n not in found and (full or n in SHORT)]
    if missing:
        raise RecordError("%s: no parameter %s" % (path.name, ", ".join(missing)))
    return found


def main(path):
    try:
        print(read_tpf_out(path))
    except (OSError, RecordError) as e:
        print("tpfout: %s" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
