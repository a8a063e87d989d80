#!/usr/bin/env python3
"""The variables exchange file ("Dravo.XSY", or "<device>.XSY" for the host), decoded: the data block's
variables (name, type, address) and every structure (DDTSource) with its members, each member's type
taken apart (element type, array bounds) and sized. A file that is not well-formed, or a member whose
type is not one the tool writes, raises RecordError naming the file, the structure and the member.

A member is a dict: name, type (as written), element, low, high (None for no array), size (bytes),
comment. Usage: xsy.py FILE prints the decoded structures."""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

from records import RecordError

SIZES = {"BOOL": 1, "BYTE": 1, "WORD": 2, "INT": 2, "UINT": 2, "DWORD": 4, "DINT": 4, "UDINT": 4, "REAL": 4}


def member_type(type_name, where, structures, seen=()):
    """(element, low, high, size) of a member's type: an elementary type, an array of one, or a structure
    of the file (sized by its members)."""
    m = re.fullmatch(r"ARRAY\[(-?\d+)\.\.(-?\d+)\] OF (\w+)", type_name or "")
    element, low, high = (m.group(3), int(m.group(1)), int(m.group(2))) if m else (type_name, None, None)
    if low is not None and high < low:
        raise RecordError("%s: type %s has bounds %d..%d" % (where, type_name, low, high))
    if element in SIZES:
        size = SIZES[element]
    elif element in structures:
        size = structure_size(structures, element, where, seen)
    else:
        raise RecordError("%s: type %r is neither elementary nor a structure of the file" % (where, type_name))
    return element, low, high, size * (1 if low is None else high - low + 1)


def structure_size(structures, name, where, seen=()):
    if name in seen:
        raise RecordError("%s: structure %s contains itself" % (where, name))
    return sum(member_type(m["type"], "%s member %s" % (name, m["name"]), structures, seen + (name,))[3]
               for m in structures[name])


def read_xsy(path):
    """{"variables": [{name, type, address}], "structures": {name: [member, ...]}}, every member sized."""
    path = pathlib.Path(path)
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        raise RecordError("%s: %s" % (path.name, e))
    block = root.find("dataBlock")
    if block is None:
        raise RecordError("%s: no dataBlock" % path.name)
    variables = [dict(name=v.get("name"), type=v.get("typeName"), address=v.get("topologicalAddress"))
                 for v in block.findall("variables")]
    structures = {}
    for ddt in root.findall("DDTSource"):
        name = ddt.get("DDTName")
        body = ddt.find("structure")
        if not name or body is None or name in structures:
            raise RecordError("%s: a structure without a name or body, or named twice: %r" % (path.name, name))
        structures[name] = [dict(name=v.get("name"), type=v.get("typeName"),
                                 comment=(v.findtext("comment") or "").strip()) for v in body.findall("variables")]
    for name, members in structures.items():
        for m in members:
            where = "%s structure %s member %s" % (path.name, name, m["name"])
            m["element"], m["low"], m["high"], m["size"] = member_type(m["type"], where, structures)
    for v in variables:
        if v["type"] not in structures:
            raise RecordError("%s variable %s: type %r is no structure of the file" % (path.name, v["name"], v["type"]))
    return dict(variables=variables, structures=structures)


def main(path):
    try:
        xsy = read_xsy(path)
    except (OSError, RecordError) as e:
        print("xsy: %s" % e)
        return 1
    for v in xsy["variables"]:
        print("variable %s" % v)
    for name, members in xsy["structures"].items():
        print("%s: %s" % (name, members))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
