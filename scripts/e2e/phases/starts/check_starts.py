#!/usr/bin/env python3
"""Checks the pictures of the starts phase: each shows the saved channel's window. The channel window fills
the right of the main window with its tree, on white, one line a node (the module, its TCP/IP and the
devices); without it the workspace there is grey. A picture is read pixel by pixel once for each
different image data of its upper three quarters (the message view below them holds times): a picture
whose upper part is that of one read before shows what that one shows. The pictures come in a few kinds
(the tool bar drawn or still filling), so a pure-Python read of each would take a minute and a half.

Usage: check_starts.py PICTURE..."""
import pathlib
import sys

import check

# The part of the picture the channel window covers when it is open (fractions of width and height).
LEFT, RIGHT, TOP, BOTTOM = 0.47, 0.97, 0.08, 0.75


def channel_lines(path):
    """The lines of dark text on white in the channel window's part of the picture; None when that part
    is not mostly white (no channel window)."""
    width, height, rows = check.read_pixels(path)
    x0, x1, y0, y1 = int(width * LEFT), int(width * RIGHT), int(height * TOP), int(height * BOTTOM)
    part = [row[x0:x1] for row in rows[y0:y1]]
    white = sum(row.count((255, 255, 255)) for row in part)
    if white < 0.5 * (x1 - x0) * (y1 - y0):
        return None
    dark = [any(sum(p) < 300 for p in row) for row in part]
    return sum(1 for y, d in enumerate(dark) if d and (y == 0 or not dark[y - 1]))


def upper_part(path):
    width, height, raw = check.read_png(path)
    stride = width * (3 if path.read_bytes()[25] == 2 else 4) + 1
    return width, height, raw[:int(height * BOTTOM) * stride]


def main(paths):
    read = {}  # upper part: its channel window's lines, as read from the first picture that had it
    for path in map(pathlib.Path, paths):
        try:
            upper = upper_part(path)
            if upper not in read:
                read[upper] = channel_lines(path)
            lines = read[upper]
        except (OSError, ValueError) as e:
            check.fail("%s: %s" % (path, e))
            continue
        # The module and its TCP/IP at least (a selected line is drawn light on dark).
        if lines is None or lines < 2:
            check.fail("%s does not show the channel window (%s)" %
                       (path, "no white tree" if lines is None else "%d lines in its tree" % lines))
    print("check_starts: %d pictures, %s" % (len(paths), "FAILED" if check.failures else "each shows the channel window"))
    return 1 if check.failures or not paths else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
