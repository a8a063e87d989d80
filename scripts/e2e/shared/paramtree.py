#!/usr/bin/env python3
"""The channel's tree file (the binary parameter stream "EipIOBin.<board><channel>") read into its
elements: a header section, a data section holding the root parameter and a string section. Every
element is a 12-byte header {end, id, kind} and its payload; names and text values are indices into
the string section. Tree reads a stream (and writes it back); differences compares two trees node by
node: names, kinds, the count of children and every value, texts compared as the texts they index."""
import re
import struct

from set_channel_limit import CHILDREN, PARAMETER, SECTION, STRING, STRINGS, elements

DATA = 0xFFFF0003
CONTAINERS = (PARAMETER, SECTION, CHILDREN)
U8, U16, U32 = 0x11, 0x12, 0x13


class Element:
    """One element: an id (a name of the string table or a reserved id), a kind, and either its
    children or its raw bytes."""

    def __init__(self, ident, kind, raw=None, children=None):
        self.ident, self.kind, self.raw, self.children = ident, kind, raw, children


def parse(data, start, end, raw_ids=()):
    out = []
    for at, stop, ident, kind in elements(data, start, end):
        if kind in CONTAINERS and ident not in raw_ids:
            out.append(Element(ident, kind, children=parse(data, at + 12, stop)))
        else:
            out.append(Element(ident, kind, raw=bytes(data[at + 12:stop])))
    return out


def serialise(elements, offset, out):
    for element in elements:
        head = len(out)
        out += b"\0" * 12
        if element.children is not None:
            serialise(element.children, offset, out)
        else:
            out += element.raw
        struct.pack_into("<III", out, head, offset + len(out), element.ident, element.kind)
    return out


class Tree:
    def __init__(self, data):
        self.top = parse(data, 0, len(data), raw_ids=(STRINGS,))
        kinds = [(e.ident, e.kind) for e in self.top]
        if len(self.top) != 3 or (STRINGS, SECTION) not in kinds or (DATA, SECTION) not in kinds:
            raise ValueError("not a parameter stream: %r" % kinds)
        self.strings = next(e for e in self.top if e.ident == STRINGS)
        table = self.strings.raw
        self.names = table[:-1].split(b"\0") if table.endswith(b"\0") else table.split(b"\0")
        if table == b"":
            self.names = []

    def name(self, index):
        return self.names[index].decode("latin-1") if index < len(self.names) else None

    def index(self, text):
        """The id of text in the string table, added at its end when it is not there."""
        raw = text.encode("latin-1")
        if raw in self.names:
            return self.names.index(raw)
        if self.strings.raw and not self.strings.raw.endswith(b"\0"):
            self.strings.raw += b"\0"
        self.strings.raw += raw + b"\0"
        self.names.append(raw)
        return len(self.names) - 1

    def field(self, element, name):
        return next((c for c in element.children if self.name(c.ident) == name), None)

    def text(self, element, name):
        field = self.field(element, name)
        return self.name(struct.unpack("<I", field.raw)[0]) if field and field.kind == STRING else None

    def set_text(self, element, name, value):
        self.field(element, name).raw = struct.pack("<I", self.index(value))

    def members(self, group):
        return self.field(group, "Param").children

    def member(self, group, key):
        return next((m for m in self.members(group) if self.text(m, "Key") == key), None)

    def root(self):
        data = next(e for e in self.top if e.ident == DATA)
        if len(data.children) != 1:
            raise ValueError("the data section holds %d roots" % len(data.children))
        return data.children[0]

    def save(self, path):
        open(path, "wb").write(serialise(self.top, 0, bytearray()))


TEXTS = 0x2800  # a list of texts: one string index each
RESERVED = 0xFFFF0000


def _texts(tree, element, where):
    """The texts a text element indexes; a bad size or index is an error naming where."""
    if len(element.raw) % 4 or (element.kind == STRING and len(element.raw) != 4):
        raise ValueError("%s: a text of %d bytes" % (where, len(element.raw)))
    out = []
    for (index,) in struct.iter_unpack("<I", element.raw):
        if index >= len(tree.names):
            raise ValueError("%s: text index %d outside the string section (%d)" % (where, index, len(tree.names)))
        out.append(tree.name(index))
    return out


def _ident(tree, element, where):
    if element.ident >= RESERVED:
        return "#%08X" % element.ident
    if element.ident >= len(tree.names):
        raise ValueError("%s: name index %d outside the string section" % (where, element.ident))
    return tree.name(element.ident)


def _shown(texts):
    return " / ".join(t.encode("latin-1").decode("utf-8", "replace") for t in texts)


def differences(old, new, may_differ=None):
    """Compares two streams (bytes). Returns (failures, set_aside): failures names each node that
    differs by its path of names and keys; may_differ(member, kind, key) (key: the parameter's the member
    belongs to, or None) gives the label under which a text may differ, or None; set_aside holds, by that
    label, [texts found, texts that differ]. An allowed text still keeps its count of texts and the
    numbers it holds, in their order. An unreadable stream raises ValueError."""
    a, b = Tree(old), Tree(new)
    failures, set_aside = [], {}
    # The header section (the stream's identification and version) is the same whatever the language.
    if [serialise([e], 0, bytearray()) for e in a.top if e.ident not in (STRINGS, DATA)] != \
            [serialise([e], 0, bytearray()) for e in b.top if e.ident not in (STRINGS, DATA)]:
        failures.append("the header section differs")

    def walk(x, y, path):
        where = "/".join(path) or "root"
        nx, ny = _ident(a, x, where), _ident(b, y, where)
        if nx != ny or x.kind != y.kind:
            failures.append("%s: element %s (kind 0x%X) became %s (kind 0x%X)" % (where, nx, x.kind, ny, y.kind))
            return
        # The list of a group's members is left out of the path: the members are named by their keys.
        here = path + ([] if x.kind == CHILDREN and nx == "Param" else [nx])
        if x.children is not None:
            if len(x.children) != len(y.children):
                failures.append("%s: %d children became %d" % ("/".join(here), len(x.children), len(y.children)))
                return
            # A parameter is named in the path by its key, the member that names it in every language.
            key = next((c for c in x.children if c.kind == STRING and _ident(a, c, where) == "Key"), None)
            if key is not None and x.kind == PARAMETER:
                here[-1] = _texts(a, key, where)[0]
            for c, d in zip(x.children, y.children):
                walk(c, d, here)
            return
        where = "/".join(here)
        if x.kind & 0xFFF == STRING:
            tx, ty = _texts(a, x, where), _texts(b, y, where)
            allowed = may_differ(nx, x.kind, path[-1] if path else None) if may_differ is not None else None
            if allowed:
                set_aside.setdefault(allowed, [0, 0])[0] += 1
            if tx == ty:
                return
            if allowed and len(tx) == len(ty) and all(
                    re.findall(r"\d+", s) == re.findall(r"\d+", t) for s, t in zip(tx, ty)):
                set_aside[allowed][1] += 1
                return
            failures.append("%s: text \"%s\" became \"%s\"%s" % (where, _shown(tx), _shown(ty),
                            " (a text of the language may change its words, not its numbers)" if allowed else ""))
        elif x.raw != y.raw:
            failures.append("%s: value %s (kind 0x%X) became %s" % (where, x.raw.hex(), x.kind, y.raw.hex()))

    walk(a.root(), b.root(), [])
    return failures, set_aside
