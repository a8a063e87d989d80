#!/usr/bin/env python3
"""Reads what a step log's "texts" steps read of a device's parameter lists and fails when two rows'
names read the same: a text the user reads stands for every name of the device that it can be, the
whole name or, shortened with "…", the name's start and end around it. It fails too on a name shortened
inside a number, its start stopping or its end beginning between two digits ("Sortie analogique 1…
défaut" for output 12 reads as output 1's).

usage: check_names.py STEPS.LOG EDS SHOT...

The names are the EDS file's parameter names and group titles. The texts of each "texts" step go with
the screenshot the script took last before it ("shot NAME"); each SHOT is the name of one whose texts
must show some of the names (the list was read there). Only those steps are read. The "whole" step's
lines after the same screenshot tell which cells were drawn shortened: when it names some, the texts
read there must hold a shortened one (else the texts were not read as drawn, and the check proves
nothing).
Exit 0 when each text read stands for one name at most, 1 when one stands for two or more or cuts a
number of the name it stands for, a SHOT's
texts show none of the names (or it was never taken) or none of the shortened cells measured there, 2
when the EDS names nothing.
"""
import re
import sys

from check import unescape

ELLIPSIS = "\u2026"
SHOT = re.compile(r"line \d+: shot (\S+)\s+ok")
TEXTS = re.compile(r'^\s*[\d.]+\s+texts "(.*)"\s*$')
TEXTS_DONE = re.compile(r"line \d+: texts\s+ok")
# A "whole" step's line for a cell drawn shortened in its column ("cut" or "tipped"), naming its row.
SHORTENED_CELL = re.compile(r'^\s*[\d.]+\s+(?:cut|tipped) ".*\(wide \((?:number )?cell\)\), row \d+, column \d+"\s*$')


def fields(entry):
    """The comma-separated fields of an EDS entry's value, quoted texts unquoted ("a" "b" joined)."""
    out, current, quoted, i = [], [], False, 0
    while i < len(entry):
        c = entry[i]
        if quoted:
            if c == '"':
                quoted = False
            else:
                current.append(c)
        elif c == '"':
            quoted = True
        elif c == ",":
            out.append("".join(current).strip())
            current = []
        elif not c.isspace():
            current.append(c)
        i += 1
    out.append("".join(current).strip())
    return out


def eds_names(path):
    """The parameter names (the seventh field of a ParamN entry) and group titles of an EDS file, read as
    the program reads it: UTF-8 when it is, else Windows-1252."""
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode("cp1252", errors="replace")
    # Comments run from "$" outside a quoted text to the end of the line.
    lines = [re.sub(r'^((?:[^"$]|"[^"]*")*)\$.*$', r"\1", line) for line in text.splitlines()]
    names, section = [], ""
    for entry in " ".join(lines).split(";"):
        entry = entry.strip()
        heading = re.match(r"^\[([^\]]+)\]\s*(.*)$", entry, re.S)
        if heading:
            section, entry = heading.group(1).strip().lower(), heading.group(2)
        m = re.match(r"^(\w+)\s*=\s*(.*)$", entry, re.S)
        if not m:
            continue
        key, value = m.group(1), fields(m.group(2))
        if section == "params" and re.fullmatch(r"Param\d+", key) and len(value) > 6 and value[6]:
            names.append(value[6])
        elif section == "groups" and re.fullmatch(r"Group\d+", key) and value[0]:
            names.append(value[0])
    return names


def reads_as(text, name):
    """Whether the text the user reads can be the name: the name itself, or its start and end around
    the "…" the list shortened it with."""
    if text == name:
        return True
    if ELLIPSIS not in text:
        return False
    start, end = text.split(ELLIPSIS, 1)
    return len(start) + len(end) < len(name) and name.startswith(start) and name.endswith(end)


def cuts_number(text, name):
    """Where the shortened text cuts a number of the name it reads as: "start" when its start stops
    between two digits, "end" when its end begins between two, else None."""
    if ELLIPSIS not in text:
        return None
    start, end = text.split(ELLIPSIS, 1)
    if start and start[-1].isdigit() and name[len(start)].isdigit():
        return "start"
    at = len(name) - len(end)
    if end and end[0].isdigit() and name[at - 1].isdigit():
        return "end"
    return None


def read_steps(path, shortened=None):
    """[(shot, [texts])]: each "texts" step's texts with the screenshot taken last before it. When given,
    shortened counts, per screenshot, the cells the "whole" steps after it measured drawn shortened."""
    steps, shot, texts = [], "start", []
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            m = SHOT.search(line)
            if m:
                shot = m.group(1)
                continue
            m = TEXTS.match(line)
            if m:
                texts.append(unescape(m.group(1)))
            elif TEXTS_DONE.search(line):
                steps.append((shot, texts))
                texts = []
            elif shortened is not None and SHORTENED_CELL.match(line):
                shortened[shot] = shortened.get(shot, 0) + 1
    return steps


def faults(steps, names, shots, shortened=None):
    found = []
    for shot in shots:
        read = [texts for name, texts in steps if name == shot]
        if not read:
            found.append(f"{shot}: no texts were read after this screenshot")
            continue
        cells = (shortened or {}).get(shot, 0)
        if cells and not any(ELLIPSIS in text for texts in read for text in texts):
            found.append(f"{shot}: {cells} cells were measured shortened, but no text read there is shortened")
        for texts in read:
            if not any(reads_as(text, name) for text in texts for name in names):
                found.append(f"{shot}: none of the device's names was read")
            for text in texts:
                alike = [name for name in names if reads_as(text, name)]
                if len(alike) > 1:
                    found.append(f"{shot}: {text!r} reads as {len(alike)} names: " +
                                 ", ".join(repr(name) for name in alike))
                for name in alike:
                    side = cuts_number(text, name)
                    if side:
                        verb = "stops" if side == "start" else "begins"
                        found.append(f"{shot}: {text!r} {verb} inside a number of {name!r}")
    return found


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    names = eds_names(argv[2])
    if not names:
        print(f"check_names: {argv[2]} names no parameter", file=sys.stderr)
        return 2
    shortened = {}
    found = faults(read_steps(argv[1], shortened), names, argv[3:], shortened)
    for fault in found:
        print(f"check_names: {fault}")
    print(f"check_names: {len(names)} names, {len(argv) - 3} lists read, {len(found)} faults")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
