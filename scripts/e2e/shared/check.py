#!/usr/bin/env python3
"""The readers the phases' checkers share (no code of the program): the step log and screenshots, the
settings files, block files and listings, and the failures of a check."""
import pathlib
import re
import struct
import sys
import zlib

# The screenshots a phase's script names (run_phase_checks sets them).
SCREENSHOTS = []

# The run's own device descriptions, one folder a group.
DEVICES = pathlib.Path(__file__).resolve().parent.parent / "devices"

failures = []


def fail(message):
    failures.append(message)
    print("check: FAILED " + message)


def read_png(path):
    """Width, height and the inflated image rows of a PNG; every chunk's CRC is checked."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("no PNG signature")
    pos, width, height, idat = 8, 0, 0, b""
    while pos + 12 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError("bad CRC in chunk " + kind.decode("latin-1"))
        if kind == b"IHDR":
            width, height = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    return width, height, zlib.decompress(idat)


def read_pixels(path):
    """Width, height and the rows of an 8-bit RGB or RGBA PNG, each row a list of (r, g, b), unfiltered."""
    width, height, raw = read_png(path)
    data = path.read_bytes()
    depth, colour = data[24], data[25]
    if depth != 8 or colour not in (2, 6):
        raise ValueError("%s: not an 8-bit RGB or RGBA picture" % path.name)
    size = 3 if colour == 2 else 4
    stride = width * size
    if len(raw) < height * (stride + 1):
        raise ValueError("%s: its image data ends early" % path.name)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 2:
            line = bytearray((u + v) & 255 for u, v in zip(line, previous))
        for x in range(stride if kind in (1, 3, 4) else 0):
            a = line[x - size] if x >= size else 0
            b, c = previous[x], previous[x - size] if x >= size else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError("%s: row %d has filter %d" % (path.name, y, kind))
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, size)])
        previous = line
    return width, height, rows


def check_steps(artifacts, script):
    log = (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
    # Boxes answered while the program ends may follow the PASSED line; a failure may not.
    if not any(line.rstrip().endswith("PASSED script done") for line in log):
        fail("the script did not pass: " + (log[-1] if log else "(empty log)"))
    for line in log:
        if " FAILED " in line:
            fail("step log: " + line.strip())
        # A box without a caption of its own bears the application's name.
        if ' box "": ' in line:
            fail("a box without a caption: " + line.strip())
    # A box's text of several lines continues its step's line.
    times = [float(line.split()[0]) for line in log if re.match(r"\s*\d+\.\d+ ", line)]
    if any(b < a for a, b in zip(times, times[1:])):
        fail("the step log's times go backwards")
    played = {int(m.group(1)) for m in (re.search(r"  line (\d+): .*  ok \(", line) for line in log) if m}
    steps = [n for n, line in enumerate(script.read_text().splitlines(), 1)
             if line.strip() and not line.lstrip().startswith("#")]
    missing = [n for n in steps if n not in played]
    if missing:
        fail("script lines not played: %s" % missing)
    print("check: %d steps played in %.1f s" % (len(played), times[-1] if times else 0.0))


def check_screenshots(artifacts):
    for name in SCREENSHOTS:
        path = artifacts / (name + ".png")
        try:
            width, height, rows = read_png(path)
        except (OSError, ValueError, zlib.error) as e:
            fail("%s: %s" % (path.name, e))
            continue
        # A picture of windows, not an empty screen: sizable, and many different bytes in it.
        if width < 640 or height < 480 or len(set(rows)) < 16:
            fail("%s: %dx%d with %d different bytes" % (path.name, width, height, len(set(rows))))


def read_ini(path):
    values, section = {}, ""
    for line in path.read_bytes().decode("latin-1").splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1].upper()
        elif "=" in line:
            key, value = line.split("=", 1)
            values[(section, key.strip().upper())] = value.strip()
    return values


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def check_block_file(path):
    """A sectioned block file: "APPBF" and a NUL, version 0x19980601, 1 to 15 blocks, a 42-byte file-info
    area, and the file ending where its item store (after the block table) ends."""
    data = path.read_bytes()
    if len(data) < 16 or data[:6] != b"APPBF\0" or u32(data, 6) != 0x19980601:
        return fail("%s: no block-file header" % path.name)
    blocks = data[10]
    if not 1 <= blocks <= 15:
        fail("%s: %d blocks" % (path.name, blocks))
    if u16(data, 11) != 42:
        fail("%s: file-info size %d, not 42" % (path.name, u16(data, 11)))
    store = 16 + 16 * blocks
    if len(data) < store + 16 or data[store] != 2 or len(data) != u32(data, store + 1) + u16(data, store + 5):
        fail("%s: does not end where its item store ends" % path.name)


def unescape(text):
    """A text as the step log wrote it ("\\n", "\\t", "\\"" and "\\\\" for its new line, tab, quote and
    backslash), read back."""
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text, flags=re.S)


def logged_rows(steps_log):
    """The rows a script's "rows" steps logged, in order: each a list of its cells' texts."""
    found = []
    for line in pathlib.Path(steps_log).read_text(encoding="utf-8", errors="replace").splitlines():
        at = line.find('  rows "')
        if at >= 0:
            found.append([unescape(cell) for cell in re.findall(r'"((?:[^"\\]|\\.)*)"', line[at + 7:])])
    return found


def listing_sections(text):
    """The sections of a listing: each title line between two rules of dashes, with its lines."""
    lines = text.split("\r\n")
    sections, title = {}, None
    for i, line in enumerate(lines):
        if i + 1 < len(lines) and line.strip() and not line.startswith("-") and \
                i > 0 and lines[i - 1].startswith("----") and lines[i + 1].startswith("----"):
            title = line.strip()
            sections[title] = []
        elif title is not None:
            sections[title].append(line)
    return sections


def listing_value(lines, name):
    """The value of the first "name = value" line, blanks squeezed out."""
    for line in lines:
        key, sep, value = line.partition("=")
        if sep and key.strip() == name:
            return "".join(value.split())
    return None


def run_phase_checks(name, script, artifacts, checks, errors=()):
    """A phase's checks: its steps and the screenshots its script names, then its own checks; an error
    that one of them raises is a failure and the others still run. Returns the exit status."""
    SCREENSHOTS[:] = [line.split()[1] for line in script.read_text().splitlines()
                      if line.startswith("shot ") and len(line.split()) > 1]
    for step in [lambda: check_steps(artifacts, script), lambda: check_screenshots(artifacts)] + list(checks):
        try:
            step()
        except (OSError, ValueError, IndexError) + tuple(errors) as e:
            fail(str(e))
    print("%s: %s" % (name, "FAILED" if failures else "passed"))
    return 1 if failures else 0
