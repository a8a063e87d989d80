#!/usr/bin/env python3
"""Checks what the Configuration Manager phase left, with readers of its own.

Usage: check_manager.py CONFIG ARTIFACTS
CONFIG is the run's folder of configurations (MGR, MGRBACK and BROKEN in it); ARTIFACTS the phase's
step log, screenshots and the backup file MGR.apa.
"""
import pathlib
import re
import struct
import sys

import check
from check import fail, read_ini

HEAD = 260


def read_backup(path):
    """The records of a backup file: (name, number, bytes) each; the first carries no bytes."""
    data = path.read_bytes()
    records, at = [], 0
    while len(data) - at >= HEAD:
        name = data[at:at + 256].split(b"\0", 1)[0].decode("latin-1")
        number = struct.unpack_from("<I", data, at + 256)[0]
        at += HEAD
        if records:
            if at + number > len(data):
                fail("%s: record %s runs past the end" % (path.name, name))
                break
            records.append((name, number, data[at:at + number]))
            at += number
        else:
            records.append((name, number, b""))
    if at != len(data):
        fail("%s: %d bytes after the last record" % (path.name, len(data) - at))
    return records


def main():
    config, artifacts = (pathlib.Path(a) for a in sys.argv[1:3])
    check.check_steps(artifacts, artifacts / "manager.e2e")
    mgr, back, broken = config / "MGR", config / "MGRBACK", config / "BROKEN"

    # The backup: the configuration's name and 10, then each file of MGR as it was saved.
    records = read_backup(artifacts / "MGR.apa")
    if not records or records[0][:2] != ("MGR", 10):
        fail("MGR.apa: first record %s, not (MGR, 10)" % (records[0][:2] if records else None))
    files = {name: content for name, _, content in records[1:]}
    for name in ["DescCnf.ini", "configuration.ini", "CNFMAST.001", "EipIOBin.10", "Dravo.BIN"]:
        if name not in files:
            fail("MGR.apa holds no %s" % name)
    if "CNFMAST.001" in files and files["CNFMAST.001"][:5] != b"APPBF":
        fail("MGR.apa: CNFMAST.001 is no block file")
    if files.get("configuration.ini") and "010.078.000.099" not in files["configuration.ini"].decode("latin-1") \
            and "10.78.0.99" not in files["configuration.ini"].decode("latin-1"):
        fail("MGR.apa: configuration.ini without the module's address")

    # The module's deletion took its channel's files from MGR.
    module_file = re.compile(r"(\.\w*01$)|(^ConfTag1_0\.)|(^ApDbParam1_0\.)|(^ExtendParam\w+\.10$)|(^EipIOBin\.10$)")
    for name in files:
        if module_file.search(name) and (mgr / name).exists():
            fail("MGR/%s is still there after the module's deletion" % name)

    # The restore: every file of the backup in MGRBACK, the block files and image as backed up (the
    # program opened the channel there, and saved nothing).
    for name, content in files.items():
        restored = back / name
        if not restored.is_file():
            fail("MGRBACK/%s not restored" % name)
        elif (name.startswith("CNF") or name == "Dravo.BIN") and restored.read_bytes() != content:
            fail("MGRBACK/%s differs from the backup" % name)
    description = read_ini(back / "DescCnf.ini")
    if description.get(("DESCCNF", "DESCRIPTION")) != "Description Configuration MGR":
        fail("MGRBACK/DescCnf.ini is not the backup's: %s" % description.get(("DESCCNF", "DESCRIPTION")))

    # The damaged configuration: the library's exception is counted in the debug log of its folder.
    log = broken / "Log.txt"
    text = log.read_bytes().decode("latin-1") if log.is_file() else ""
    if not re.search(r"(?m)^Exception >", text) or not re.search(r"count:\d{4}  @ line:\d{4} file:\S+", text):
        fail("BROKEN/Log.txt without the exception's line")
    # and nothing was written over its files.
    whole = (config / "E2E" / "EipIOBin.10").read_bytes()
    if (broken / "EipIOBin.10").read_bytes() != whole[:len(whole) // 2]:
        fail("BROKEN/EipIOBin.10 was written over")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
