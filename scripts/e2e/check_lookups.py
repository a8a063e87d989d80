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
import fnmatch
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# Keys that may be absent, the program taking a default: (group, key) patterns, upper case, with the reason. The group is the
# description's name for it (a profile, "SYS_CONST\<template>", or a tree group's key or alias).
OPTIONAL = [
    ("SYS_CONST", "MAX_NB_LOCAL_SLAVE", "the number of local slaves defaults to 32"),
    ("SYS_CONST", "GENERAL_HEADER_VERSION", "the image header's version defaults to 1.0"),
    ("SYS_CONST", "EIP_HEADER_VERSION", "the EtherNet/IP header's version defaults to 0x0101"),
    ("SYS_CONST", "HELP_BUTTON", "a sheet without it has no Help button"),
    ("*", "DEVICE\\*", "a node's EDS identity, there once its EDS file is analysed"),
    ("*", "IS_MODULAR", "added by the EDS analysis of a modular device or module"),
]

# The groups the code makes from a SYS_CONST template, by the key of the copy (an automatic index is
# taken off first) and the key of the group that holds it.
TEMPLATE_COPIES = {
    ("DISPLAY_CONN", "DISPLAYGRP_CONN"): "SYS_CONST\\CONN_TEMP",
}


def strip_index(key):
    return re.sub(r"_\d+$", "", key)


def described_groups(folder):
    """Name -> member keys of every group the installed descriptions describe."""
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
    return any(fnmatch.fnmatchcase(group, g) and fnmatch.fnmatchcase(key, k) for g, k, _ in OPTIONAL)


def symbolize(frames):
    """The first frame outside the parameter group's own code, as function (file:line)."""
    tool = shutil.which("llvm-symbolizer")
    for frame in frames:
        module, _, offset = frame.rpartition("+")
        if not tool or not module:
            return frame
        out = subprocess.run([tool, "--obj=" + module, "--functions=short", "--inlining=false", offset],
                             capture_output=True, text=True).stdout.split("\n")
        if len(out) >= 2 and out[0] != "??" and "AppParamGroup" not in out[1] and "LogMissedLookup" not in out[0]:
            return "%s (%s)" % (out[0], out[1])
    return frames[0] if frames else "?"


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    log, folder = Path(sys.argv[1]), sys.argv[2]
    if not log.exists():
        print("check_lookups: no lookup record (a build without the hook): nothing to compare")
        return 0
    groups = described_groups(folder)
    unexpected = {}
    for line in log.read_text(errors="replace").splitlines():
        fields = line.split("\t")
        if len(fields) < 2:
            continue
        chain, path, frames = fields[0].split("\\"), fields[1].upper(), fields[2:]
        # A path whose way was cut short is reported whole; the hook gives the last step otherwise.
        key = path
        if path.rsplit("\\", 1)[-1].startswith("SYS_"):
            continue
        name = described_name(chain, groups)
        if name is None or is_optional(name, key):
            continue
        if name == "@":
            name, key = "(profiles)", path
        unexpected.setdefault((name, key), (fields[0] + " \\ " + fields[1], frames))
    for (name, key), (lookup, frames) in sorted(unexpected.items()):
        print("missing %s in %s: lookup %s, by %s" % (key, name, lookup, symbolize(frames)))
    print("check_lookups: %d key(s) looked for and missing from the installed data" % len(unexpected))
    return 1 if unexpected else 0


if __name__ == "__main__":
    sys.exit(main())
