#!/usr/bin/env python3
"""The defaults phase's descriptions: every one of scripts/e2e/devices, walked folder by folder. An adapter
(a description with a [Device Classification]) goes into the channel with only its address typed; a
modular one gets the chassis of its folder and, slot after slot, the modules of its folder. A chassis
(product type 100) and a module (product type 7) go in with their adapter.

  defaults.py script TEMPLATE OUT   writes the phase's script: TEMPLATE with @DEVICES@ replaced by the
                                    steps of every adapter
  defaults.py check FOLDER          reads the saved channel folder: every adapter has a station of its
                                    own with connection records of its identity or of its modules'
                                    (records.py), in CNFEIPIO.101 and Dravo.BIN alike"""
import pathlib
import re
import sys

import check
import listing
import records

FIRST_ADDRESS = 51


def descriptions():
    """(folder, fields) of every description, fields holding name, vendor, type, code and the sections."""
    found = []
    for path in sorted(check.DEVICES.glob("*/*.eds")):
        text = path.read_text(encoding="latin-1")
        fields = {"path": path, "sections": set(re.findall(r"(?m)^\s*\[([^\]]+)\]", text))}
        for key, name in (("ProdName", "name"), ("VendCode", "vendor"), ("ProdType", "type"), ("ProdCode", "code")):
            match = re.search(r"(?m)^\s*%s\s*=\s*\"?([^\";]*)\"?\s*;" % key, text)
            if match is None:
                raise ValueError("%s: no %s" % (path, key))
            fields[name] = match.group(1).strip() if name == "name" else int(match.group(1))
        found.append((path.parent.name, fields))
    return found


def adapters():
    return [(folder, d) for folder, d in descriptions() if "Device Classification" in d["sections"]]


def steps(folder, adapter, address, all_descriptions):
    name = adapter["name"]
    lines = ['drag * "EtherNet/IP Devices" "%s" to * "~Module "' % name, 'wait "%s"' % name,
             'item #13605 "IP Address"', "key F2", "type 10.78.0.%d" % address, "key Return"]
    if "Modular" in adapter["sections"]:
        kin = [d for f, d in all_descriptions if f == folder]
        lines.append("click Chassis")
        for rack in (d for d in kin if d["type"] == 100):
            lines += ["click #11134", 'item * "%s"' % rack["name"]]
        for slot, module in enumerate((d for d in kin if d["type"] == 7), 1):
            lines += ['item #11133 "%02d"' % slot, 'item #11132 "%s"' % module["name"], "click #11139"]
    return lines + ["click OK", 'gone "%s"' % name, "sleep 500", ""]


def write_script(template, out):
    every = descriptions()
    body = []
    for k, (folder, adapter) in enumerate(adapters()):
        body.append("# %s/%s" % (folder, adapter["path"].name))
        body += steps(folder, adapter, FIRST_ADDRESS + k, every)
    text = pathlib.Path(template).read_text()
    pathlib.Path(out).write_text(text.replace("@DEVICES@\n", "\n".join(body)))


def check_saved(folder):
    """Each adapter has a station of its own whose records carry its identity, or, for a modular one whose
    modules own the connections, the identity of one of its folder's modules."""
    connections = records.check_saved(folder, {}, check.fail)
    if connections is None:
        return
    every, taken = descriptions(), set()
    for folder_name, adapter in adapters():
        identities = {(adapter["vendor"], adapter["code"])}
        if "Modular" in adapter["sections"]:
            identities |= {(d["vendor"], d["code"]) for f, d in every if f == folder_name and d["type"] == 7}
        stations = sorted({c["station"] for c in connections
                           if (c["vendor"], c["product_code"]) in identities} - taken)
        if not stations:
            check.fail("%s: no saved connection record of its own or of its modules (%s)" %
                       (adapter["name"], ", ".join("vendor %d product %d" % i for i in sorted(identities))))
        else:
            taken.add(stations[0])
    # Every adapter's packet rates in the listing, from the records' RPIs.
    listing.check_packet_rates(folder, check.fail, connections)
    print("check: %d adapters of scripts/e2e/devices, %d connection records" % (len(adapters()), len(connections)))


def main(argv):
    if argv[1:2] == ["script"] and len(argv) == 4:
        write_script(argv[2], argv[3])
        return 0
    if argv[1:2] == ["check"] and len(argv) == 3:
        check_saved(pathlib.Path(argv[2]))
        print("check_defaults: %s" % ("FAILED" if check.failures else "passed"))
        return 1 if check.failures else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
