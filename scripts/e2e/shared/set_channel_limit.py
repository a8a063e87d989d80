#!/usr/bin/env python3
"""Sets a number of the channel's general group in a saved channel tree (the binary parameter stream
"EipIOBin.<board><channel>"), in place: the value of the parameter of that key, a 32-bit number, gets
the new value; nothing else of the file changes. Prints the value it replaced; without a VALUE it only
prints the value (a count the channel saved, such as GEN_CURRENT_CONNECTIONS).

Usage: set_channel_limit.py TREE-FILE KEY [VALUE]
"""
import struct
import sys

PARAMETER, SECTION, STRING, CHILDREN = 0x802, 0x803, 0x800, 0x2802
STRINGS = 0xFFFF0004
NUMBERS = {0x03: "<i", 0x13: "<I"}


def elements(data, start, end):
    """(offset, end, id, type) of each element from start to end; a damaged header ends the file."""
    while start < end:
        if start + 12 > end:
            raise ValueError("an element header runs past its parent at %d" % start)
        stop, ident, kind = struct.unpack_from("<III", data, start)
        if stop < start + 12 or stop > end:
            raise ValueError("an element at %d ends at %d, outside its parent" % (start, stop))
        yield start, stop, ident, kind
        start = stop


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    path, key = sys.argv[1], sys.argv[2]
    value = int(sys.argv[3]) if len(sys.argv) == 4 else None
    data = bytearray(open(path, "rb").read())
    top = list(elements(data, 0, len(data)))
    strings = [s for s in top if s[2] == STRINGS and s[3] == SECTION]
    if len(top) != 3 or not strings:
        raise ValueError("not a parameter stream: %d top-level elements" % len(top))
    names = bytes(data[strings[0][0] + 12:strings[0][1]]).split(b"\0")

    def name(index):
        return names[index].decode("latin-1") if index < len(names) else None

    def text(field):
        return name(struct.unpack_from("<I", data, field[0] + 12)[0]) if field[1] - field[0] == 16 else None

    found = []

    def visit(start, end):
        for element in elements(data, start, end):
            if element[3] != PARAMETER:
                continue
            fields = {name(f[2]): f for f in elements(data, element[0] + 12, element[1])}
            key_field, value_field = fields.get("Key"), fields.get("Value")
            if (key_field and key_field[3] == STRING and text(key_field) == key and value_field
                    and value_field[3] in NUMBERS and value_field[1] - value_field[0] == 16):
                found.append(value_field)
            children = fields.get("Param")
            if children and children[3] == CHILDREN:
                visit(children[0] + 12, children[1])

    visit(top[1][0] + 12, top[1][1])
    if len(found) != 1:
        raise ValueError("%d numbers of key %s in %s" % (len(found), key, path))
    field = found[0]
    form = NUMBERS[field[3]]
    print(struct.unpack_from(form, data, field[0] + 12)[0])
    if value is not None:
        struct.pack_into(form, data, field[0] + 12, value)
        open(path, "wb").write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
