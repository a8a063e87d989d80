#!/usr/bin/env python3
"""Renders the workspace bar's logo EIP_Logo.svg into EIP_Logo.bmp (24-bit, as the bar loads it).

Needs rsvg-convert (Debian package librsvg2-bin); the BMP is kept in the repository.
"""
import pathlib
import struct
import subprocess
import zlib

HERE = pathlib.Path(__file__).resolve().parent


def read_png(data):
    """The RGBA rows of an 8-bit, non-interlaced RGB or RGBA PNG (what rsvg-convert writes)."""
    pos, idat, width, height, bpp = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or colour not in (2, 6):
                raise SystemExit("unexpected PNG layout")
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows = zlib.decompress(idat), width * bpp, []
    prev = bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        prev = line
        if bpp == 3:
            line = bytearray(b"".join(bytes(line[3 * x:3 * x + 3]) + b"\xff" for x in range(width)))
        rows.append(line)
    return width, height, rows


def write_bmp(path, width, height, rows):
    pad = (4 - width * 3 % 4) % 4
    pixels = bytearray()
    for line in reversed(rows):
        for x in range(width):
            r, g, b, alpha = line[4 * x:4 * x + 4]
            # The logo's ground is opaque; blend any edge on white.
            r, g, b = ((v * alpha + 255 * (255 - alpha)) // 255 for v in (r, g, b))
            pixels += bytes((b, g, r))
        pixels += b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + pixels)


png = subprocess.run(["rsvg-convert", str(HERE / "EIP_Logo.svg")], check=True, capture_output=True).stdout
write_bmp(HERE / "EIP_Logo.bmp", *read_png(png))
