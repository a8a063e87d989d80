#!/usr/bin/env python3
"""Reads the crash phase's kills of selvanectl (scripts/e2e/phases/crash/ctl-kills.sh).

Usage: check_ctl_kills.py points OPS_LOG rename|duplicate   the kill points, "N:kind": every rename, the
                                                             first and last write and sync
       check_ctl_kills.py renamed BASE STORED OLD NEW ARTIFACTS [--new]
       check_ctl_kills.py listed-active LIST_OUT STORED OLD NEW
       check_ctl_kills.py duplicated BASE STORED SOURCE COPY ARTIFACTS [--whole]
       check_ctl_kills.py listed-copy LIST_OUT STORED SOURCE COPY
OPS_LOG lists the file layer's operations as "N kind path". BASE is the stored data before the command,
STORED the stored data now. renamed: the configuration folder is under OLD or NEW (NEW with --new), not
both; "ConfigPath" of "configpath.ini" names it and no rename's note is left; everything else, the folder's
files included, is BASE's byte for byte (the program's logs and locks aside). duplicated: SOURCE and the
rest are BASE's; COPY is not there or holds SOURCE's files byte for byte (with --whole it must be there);
no folder under a temporary's name is left. listed-*: the list selvanectl printed before the next start
names the folders that are there, the active one marked, and no copy that is not whole.
"""
import pathlib
import sys

TEMP_MARK = ".tarvic-tmp"


def fail(text):
    print("check_ctl_kills: " + text, file=sys.stderr)
    sys.exit(1)


def operations(log):
    ops = []
    for line in pathlib.Path(log).read_text(encoding="utf-8", errors="replace").splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[0].isdigit():
            ops.append((int(parts[0]), parts[1], parts[2]))
    return ops


def spread(items, count):
    if len(items) <= count:
        return items
    return [items[round(i * (len(items) - 1) / (count - 1))] for i in range(count)]


def points(log, command):
    ops = operations(log)
    renames = [op for op in ops if op[1] == "rename"]
    # The rename writes the pointer's file three times around one rename of the folder; a copy writes and
    # syncs each file, then renames its folder once.
    need = 4 if command == "rename" else 1
    if len(renames) < need:
        fail(f"{log}: {len(renames)} renames, not the {need} or more a whole {command} makes: {ops}")
    # Every rename; of the writes and syncs the first and the last of each.
    chosen = renames
    chosen += spread([op for op in ops if op[1] == "write"], 2)
    chosen += spread([op for op in ops if op[1] == "sync"], 2)
    print(" ".join(f"{n}:{kind}" for n, kind in sorted({(op[0], op[1]) for op in chosen})))


def snapshot(root):
    """Every entry below root with its bytes; the program's logs and locks aside (each start writes them)."""
    files = {}
    for path in sorted(pathlib.Path(root).rglob("*")):
        rel = path.relative_to(root).as_posix()
        if path.name in ("Tarvic.log", "Log.txt") or path.name.endswith(".lock"):
            continue
        if path.is_symlink():
            files[rel] = b"<link>"
        elif path.is_dir():
            files[rel + "/"] = b""
        elif path.is_file():
            files[rel] = path.read_bytes()
        else:
            files[rel] = b"<other>"
    return files


def profile_keys(data):
    keys = {}
    for line in data.decode("latin-1").splitlines():
        name, sep, value = line.partition("=")
        if sep:
            keys[name.strip()] = value.strip()
    return keys


def moved(files, old, new):
    """files with the configuration folder OLD named NEW."""
    out = {}
    for name, data in files.items():
        if name == f"Config/{old}/" or name.startswith(f"Config/{old}/"):
            name = f"Config/{new}/" + name[len(f"Config/{old}/"):]
        out[name] = data
    return out


def differences(want, now):
    return sorted(n for n in set(want) | set(now) if want.get(n) != now.get(n))


def renamed(base, stored, old, new, artifacts, options):
    before, now = snapshot(base), snapshot(stored)
    there = [n for n in (old, new) if pathlib.Path(stored, "Config", n).is_dir()]
    if len(there) != 1:
        fail(f"{artifacts}: the configuration is under {there or 'neither name'}, not under one of {old} and {new}")
    folder = there[0]
    if "--new" in options and folder != new:
        fail(f"{artifacts}: the whole rename left the folder {folder}")
    keys = profile_keys(now.pop("Config/configpath.ini", b""))
    before.pop("Config/configpath.ini", None)
    if keys.get("ConfigPath", "").upper() != folder.upper():
        fail(f"{artifacts}: \"ConfigPath\" is {keys.get('ConfigPath')!r}, the folder {folder}")
    if "ConfigPathRenaming" in keys:
        fail(f"{artifacts}: the rename's note is still in configpath.ini: {keys}")
    # The configuration whole under its name, and nothing else made (no empty configuration).
    diff = differences(moved(before, old, folder), now)
    if diff:
        fail(f"{artifacts}: not the stored data as it was with the configuration under {folder}: {diff[:20]}")
    print(f"  {pathlib.Path(artifacts).name}: the configuration whole under {folder}, ConfigPath naming it")


def listed(list_out):
    """(active name, every name) of a selvanectl list."""
    names, active = [], []
    for line in pathlib.Path(list_out).read_text(encoding="utf-8", errors="replace").splitlines():
        if len(line) < 2 or line[0] not in "* ":
            fail(f"{list_out}: not a line of the list: {line!r}")
        name = line[2:].split("\t", 1)[0]
        names.append(name)
        if line[0] == "*":
            active.append(name)
    return active, names


def listed_active(list_out, stored, old, new):
    active, names = listed(list_out)
    there = [n for n in (old, new) if pathlib.Path(stored, "Config", n).is_dir()]
    if len(there) != 1 or active != there:
        fail(f"{list_out}: the list marks {active} active; the configuration's folder is {there}")
    if any(TEMP_MARK in n for n in names) or (old in names) == (new in names):
        fail(f"{list_out}: the list names {names}")
    print(f"  before the start, the list marks {there[0]} active")


def duplicated(base, stored, source, copy, artifacts, options):
    before, now = snapshot(base), snapshot(stored)
    temps = [n for n in now if TEMP_MARK in n]
    if temps:
        fail(f"{artifacts}: what a copy left is still there: {temps[:10]}")
    whole = pathlib.Path(stored, "Config", copy).is_dir()
    if "--whole" in options and not whole:
        fail(f"{artifacts}: the whole duplicate made no {copy}")
    want = dict(before)
    if whole:
        # A copy takes the source's files that lie directly in its folder (no sub-folder).
        want[f"Config/{copy}/"] = b""
        for name, data in before.items():
            rest = name[len(f"Config/{source}/"):]
            if name.startswith(f"Config/{source}/") and rest and "/" not in rest:
                want[f"Config/{copy}/{rest}"] = data
    diff = differences(want, now)
    if diff:
        fail(f"{artifacts}: not the stored data as it was {'with a whole copy' if whole else 'without the copy'}: "
             f"{diff[:20]}")
    print(f"  {pathlib.Path(artifacts).name}: {'the copy whole' if whole else 'no copy'}, the rest as it was")


def listed_copy(list_out, stored, source, copy):
    active, names = listed(list_out)
    if any(TEMP_MARK in n for n in names):
        fail(f"{list_out}: the list names a copy being built: {names}")
    if (copy in names) != pathlib.Path(stored, "Config", copy).is_dir():
        fail(f"{list_out}: the list names {names}; {copy} is {'' if copy in names else 'not '}there")
    if source not in names or active != [source]:
        fail(f"{list_out}: the list names {names}, {active} active, not {source}")
    print(f"  before the start, the list names {copy if copy in names else 'no copy'}")


def main(argv):
    if len(argv) == 3 and argv[0] == "points" and argv[2] in ("rename", "duplicate"):
        points(argv[1], argv[2])
    elif len(argv) >= 6 and argv[0] == "renamed":
        renamed(argv[1], argv[2], argv[3], argv[4], argv[5], argv[6:])
    elif len(argv) == 5 and argv[0] == "listed-active":
        listed_active(*argv[1:])
    elif len(argv) >= 6 and argv[0] == "duplicated":
        duplicated(argv[1], argv[2], argv[3], argv[4], argv[5], argv[6:])
    elif len(argv) == 5 and argv[0] == "listed-copy":
        listed_copy(*argv[1:])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
