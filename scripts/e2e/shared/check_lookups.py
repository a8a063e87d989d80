#!/usr/bin/env python3
"""The keys the program looked for in its descriptions during the end-to-end run and did not find.

The test build records every lookup that finds nothing (vantor's TARVIC_LOOKUP_LOG hook): the groups
searched from the root (key, "|" and alias; "@" marks a window's resources), the key they lacked and the
code that asked. A lookup counts here when the group it searched is one the installed descriptions
describe: a profile or constant of a window's resources, a group of a tree's installed body, or a copy
of one of the SYS_CONST templates. Such a key must be in the installed data, or in OPTIONAL below with
the reason it may be absent; each other one is printed with the lookup that missed it, and the exit
status is 1. Profile slots (SYS_* entries: rules, links, icons, commands, help) are left to the test
shipped_rule_names_tests: each profile names only the slots its node uses.

Usage: check_lookups.py LOOKUP-LOG XML-FOLDER
"""
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# Keys that may be absent, the program taking a default: (group, key) regular expressions, upper case,
# with the reason. The group is the description's name for it (a profile, "SYS_CONST\<template>", or a
# tree group's key or alias). Sections of an EDS file (the library's KEY_EDS_LIST_FULL) are the EDS
# analysis's, not the descriptions', and are never counted.
OPTIONAL = [
    ("SYS_CONST", r"MAX_NB_LOCAL_SLAVE|GENERAL_HEADER_VERSION|EIP_HEADER_VERSION|HELP_BUTTON"
     r"|(INPUT|OUTPUT)_MAX_SIZE|MAX_CONNECTIONS|MAX_NUMBER_DEVICE|MAX_PACKETS",
     "the module's limits and the image's header versions default to the built-in values"),
    (r"SYS_CONST\\CONN_TEMP", r"DISPLAY_GRP_ROOT|LST_PARAM|SAVE_LST|GEN_(INPUT|OUTPUT)_TRANSFERT",
     "made by code for each connection from its EDS entry"),
    (r"SYS_CONST\\CONN_TEMP", r"EXP_CONN_PROPERTIES",
     "made by a save in expert mode; before it, a connection's information page asks for a save"),
    (r"SYS_CONST\\CONN_TEMP", r"INF_FILE_NAME",
     "a failure about a connection is reported with the EDS file name of the first group up from it that has one"),
    (r"SYS_CONST\\CONN_TEMP", r"GEN_(INPUT|OUTPUT)_(MODE|TYPE|PRIORITY|TRIGGER)",
     "made by code from a connection's EDS entry; a rack-optimised module connection has no modes nor triggers"),
    (r".*", r"CONFIGURED_CONN|DISPLAYGRP_CONN|PARAMSSAVED|STATE_FOR_DIAG",
     "a node's connections, kept values and diagnostic state, made when first needed"),
    (r".*", r"INDEX_SLOT|DISPLAY_SLOT|IDENTIFY_MODULE|NETWORK_TYPE|IS_MODULAR|CONNECTING_SLOT|MULTIPLE_SLOT",
     "rack and slot keys: a device without a rack, or a module on one slot, has none"),
    (r"CHASSIS_INFOS", r"INF_CATALOG|INF_FILE_NAME|EDS_TYPE|ONLINE_CHASSIS_SIZE",
     "a rack has an EDS file of its own only when its device names one; its size in the device once read"),
    (r"EQUIPMENT_PROFILE_EIP", r"ONLINE_ADDRESS|TOPIC_NAME_TEMP",
     "a device's port settings once read from it, and the name its General page holds while open"),
    (r"SLAVE_EIP", r"INF_FILE_NAME|NET_IPADDR|AUTOLINK|TOPIC_NAME_TEMP",
     "the module's own adapter: no EDS file (its adapter EDS is written at each save), the module's address,"
     " its extended data added when first loaded, and the name its General page holds while open"),
    (r"CONF_ROOT|CHANNEL|TCPIP_NODE|GRP_MODULE",
     r"EQUIPMENT STATE|EQUIP_TYPE|INF_FILE_NAME|KESTRANE NUMBER|NET_IPADDR",
     "device keys asked of every node: the root, the channel, the module and rack modules are no devices"),
    (r"SYS_CONST\\VENDOR_LIST", r"VENDOR_\d+", "a vendor not listed keeps the EDS file's own name"),
    (r"SYS_CONST\\TYPE_LIST", r"TYPE_0X[0-9A-F]+", "a device type not listed keeps the EDS file's own text"),
    (r"CONF_ROOT", r"ETHERNETIP_EDS_\d+",
     "a device whose EDS is changed from its own sheet is looked for at its old path once the sheet ends: gone"),
    (r"@", r"NET_CHASSIS|NET_MODULE",
     "a detected rack and its modules have no commands or sheet of their own: the default profile serves"),
    (r"SYS_ROOT", r"TCPIP\\GEN_IPADDR",
     "the module's address handed to a channel whose files could not be read: its tree has no TCP/IP node"),
    (r"NET_ROOT", r"NET_IPADDR",
     "Online Action on the network tree's root: no device, the windows start from the module's network address"),
    (r"EQUIPMENT_PROFILE_EIP", r"DISPLAY_GROUPS",
     "an advanced generic device's data headings, made by code with its first connection"),
]

# The groups the code makes from a SYS_CONST template, by the key of the copy (an automatic index is
# taken off first) and the key of the group that holds it.
TEMPLATE_COPIES = {
    ("DISPLAY_CONN", "DISPLAYGRP_CONN"): "SYS_CONST\\CONN_TEMP",
}


def strip_index(key):
    return re.sub(r"_\d+$", "", key)


def described_groups(folder):
    """Name -> member keys of every group the installed descriptions describe; profiles named "@NAME"."""
    groups = {}

    def add(name, element):
        members = groups.setdefault(name.upper(), set())
        for child in element:
            if "Key" in child.attrib:
                members.add(child.attrib["Key"].upper())

    for file in sorted(Path(folder).glob("*.xml")):
        root = ET.parse(file).getroot()
        for resources in root.iter("Resources"):
            profile = resources.attrib.get("Profile", "")
            add(profile, resources)
            add("@" + profile, resources)
            if profile.upper() == "SYS_CONST":
                for template in resources:
                    if template.tag == "Group":
                        add("SYS_CONST\\" + template.attrib["Key"], template)
        for body in root:
            if body.tag != "Group":
                continue
            for group in body.iter("Group"):
                for name in (group.attrib.get("Key"), group.attrib.get("Alias")):
                    if name:
                        add(name, group)
    return groups


def parse_step(step):
    key, _, alias = step.partition("|")
    return key.upper(), alias.upper()


def described_name(chain, groups):
    """The description's name for the last group of the chain, or None when none describes it."""
    if chain[0].startswith("@"):
        # In a window's resources: a profile, SYS_CONST or one of its templates.
        steps = [parse_step(s)[0] for s in chain[1:]]
        if not steps:
            return "@"
        if steps[0] == "SYS_CONST" and len(steps) > 1:
            return "SYS_CONST\\" + steps[1]
        return steps[0]
    key, alias = parse_step(chain[-1])
    parent = parse_step(chain[-2])[0] if len(chain) > 1 else ""
    template = TEMPLATE_COPIES.get((strip_index(key), strip_index(parent)))
    if template:
        return template
    for name in (alias, key, strip_index(key)):
        if name and name in groups:
            return name
    return None


def is_optional(group, key):
    return any(re.fullmatch(g, group) and re.fullmatch(k, key) for g, k, _ in OPTIONAL)


def eds_sections(folder):
    """The sections of an EDS file, as the installed library description lists them."""
    for file in Path(folder).glob("*.xml"):
        for group in ET.parse(file).getroot().iter("Group"):
            if group.attrib.get("Key") == "KEY_EDS_LIST_FULL":
                return {child.attrib["Key"].upper() for child in group if "Key" in child.attrib}
    return set()


def symbolize(reports):
    """For each report's frames, the first outside the parameter group's own code, as function (file:line);
    one symbolizer per module, for all the frames of that module."""
    tool = shutil.which("llvm-symbolizer")
    wanted = {}
    for frames in reports:
        for frame in frames:
            module, _, offset = frame.rpartition("+")
            if module:
                wanted.setdefault(module, set()).add(offset)
    names = {}
    for module, offsets in wanted.items() if tool else ():
        order = sorted(offsets)
        out = subprocess.run([tool, "--obj=" + module, "--functions=short", "--inlining=false"],
                             input="\n".join(order) + "\n", capture_output=True, text=True).stdout
        blocks = [b.split("\n") for b in out.strip("\n").split("\n\n")]
        for offset, block in zip(order, blocks):
            if len(block) >= 2:
                names[module + "+" + offset] = block
    result = []
    for frames in reports:
        text = frames[0] if frames else "?"
        for frame in frames:
            block = names.get(frame)
            if block and block[0] != "??" and "AppParamGroup" not in block[1] and "LogMissedLookup" not in block[0]:
                text = "%s (%s)" % (block[0], block[1])
                break
        result.append(text)
    return result


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    log, folder = Path(sys.argv[1]), sys.argv[2]
    if not log.exists():
        print("check_lookups: no lookup record (a build without the hook): nothing to compare")
        return 0
    groups = described_groups(folder)
    sections = eds_sections(folder)
    unexpected = {}
    for line in log.read_text(errors="replace").splitlines():
        fields = line.split("\t")
        if len(fields) < 2:
            continue
        chain, path, frames = fields[0].split("\\"), fields[1].upper(), fields[2:]
        # A path whose way was cut short is reported whole; the hook gives the last step otherwise.
        key = path
        if path.rsplit("\\", 1)[-1].startswith("SYS_") or path.split("\\", 1)[0] in sections:
            continue
        name = described_name(chain, groups)
        # A key some installed description holds in that group is there (another window's constants,
        # a node saved before): only keys no description holds count.
        if name is None or is_optional(name, key) or key in groups.get(name, ()):
            continue
        if name == "@":
            # A node's profile: missing only when no installed description has it (each window
            # holds its own; a node is looked up in the others' too).
            if "@" + path in groups:
                continue
            name = "the profiles"
        unexpected.setdefault((name, key), (fields[0] + " \\ " + fields[1], frames))
    items = sorted(unexpected.items())
    for ((name, key), (lookup, _)), caller in zip(items, symbolize([frames for _, (_, frames) in items])):
        print("missing %s in %s: lookup %s, by %s" % (key, name, lookup, caller))
    print("check_lookups: %d key(s) looked for and missing from the installed data" % len(unexpected))
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
