#!/usr/bin/env python3
"""Adds a local slave of the module to a saved channel tree (the binary parameter stream
"EipIOBin.<board><channel>"), in place, as a configuration saved with one holds it: a group of profile
SLAVE_EIP at the top of the channel (the module's own function, beside its TCP/IP node) with its name, number, state, formats, connection keys and its
three assemblies ASSY_0 (configuration, hidden), ASSY_1 (inputs) and ASSY_2 (outputs). The parameters
are built from those of a device of the tree, so each keeps the stream's own layout of its kind. The rest
of the file keeps its content; the element offsets after the new group move with it.

With COUNT, that many local slaves are added, numbered from NUMBER on; the number is appended to each
one's key and name of topic.

Usage: add_local_slave.py TREE-FILE KEY NAME NUMBER TOPIC CONFIG-INSTANCE INPUT-INSTANCE:SIZE OUTPUT-INSTANCE:SIZE [COUNT]
"""
import copy
import struct
import sys

sys.dont_write_bytecode = True
from paramtree import U8, U16, U32, Element, Tree  # noqa: E402,F401

def numeric(tree, pattern, key, name, kind, value, flags=0):
    """A numeric parameter shaped as pattern (a numeric of the device), of the kind and value given."""
    element = copy.deepcopy(pattern)
    tree.set_text(element, "Key", key)
    tree.set_text(element, "Name", name)
    tree.field(element, "Flags").raw = struct.pack("<I", flags)
    size = {U8: 1, U16: 2, U32: 4}[kind]
    form = {U8: "<B", U16: "<H", U32: "<I"}[kind]
    # The value, its bounds and its default are stored in the parameter's own size.
    for field, number in (("Value", value), ("Max", (1 << (8 * size)) - 1), ("Min", 0), ("Default", value)):
        tree.field(element, field).kind = kind
        tree.field(element, field).raw = struct.pack(form, number)
    tree.field(element, "Type").raw = struct.pack("<I", kind)
    return element


def text_value(tree, pattern, key, name, value):
    element = copy.deepcopy(pattern)
    tree.set_text(element, "Key", key)
    tree.set_text(element, "Name", name)
    tree.set_text(element, "Value", value)
    tree.field(element, "Flags").raw = struct.pack("<I", 0)
    return element


def group(tree, pattern, key, name, alias, ref, members, flags=0):
    # The pattern's own fields, not its members.
    element = Element(pattern.ident, pattern.kind, children=[
        copy.deepcopy(f) if tree.name(f.ident) != "Param" else Element(f.ident, f.kind, children=[])
        for f in pattern.children])
    tree.set_text(element, "Key", key)
    tree.set_text(element, "Name", name)
    tree.set_text(element, "Alias", alias)
    tree.set_text(element, "Parent", ref)
    tree.field(element, "Flags").raw = struct.pack("<I", flags)
    tree.field(element, "AutoIndex").raw = struct.pack("<I", 0)
    tree.field(element, "Param").children = members
    return element


def main():
    if len(sys.argv) not in (9, 10):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    path, key, name, number, topic, config, inputs, outputs = sys.argv[1:9]
    count = int(sys.argv[9]) if len(sys.argv) == 10 else None
    in_instance, in_size = (int(v) for v in inputs.split(":"))
    out_instance, out_size = (int(v) for v in outputs.split(":"))
    tree = Tree(open(path, "rb").read())
    root = tree.root()
    devices = [m for m in tree.members(root) if tree.text(m, "Alias") == "EQUIPMENT_PROFILE_EIP"]
    if not devices:
        raise ValueError("no device in %s to take the parameters' layout from" % path)
    device = devices[0]
    number_pattern = tree.member(device, "KESTRANE NUMBER")
    text_pattern = tree.member(device, "TOPIC NAME")
    if None in (number_pattern, text_pattern, tree.member(device, "EQUIP_TYPE")):
        raise ValueError("the first device has no KESTRANE NUMBER, TOPIC NAME or EQUIP_TYPE")

    def u(key_, name_, kind, value, flags=0):
        return numeric(tree, number_pattern, key_, name_, kind, value, flags)

    def assembly(assy, label, instance, kind, size, flags=0):
        return group(tree, device, assy, label, "", "", [
            u("LINK_IO_ASSY_INSTANCE", "Instance", U32, instance),
            u("LINK_IO_ASSY_TYPE", "Type", U32, kind),
            u("LINK_IO_ASSY_SIZE", "Size", U32, size)], flags)

    for n in range(int(number), int(number) + (count or 1)):
        suffix = "" if count is None else str(n)
        if tree.member(root, key + suffix) is not None:
            raise ValueError("the tree already holds %s" % (key + suffix))
        tree.members(root).append(local_slave(tree, device, text_pattern, u, assembly, key + suffix, name, n,
                                              topic + suffix, int(config), in_instance, in_size,
                                              out_instance, out_size))
    tree.save(path)
    return 0


def local_slave(tree, device, text_pattern, u, assembly, key, name, number, topic, config, in_instance,
                in_size, out_instance, out_size):
    # The number keeps the bounds of a device's number: both count among the channel's devices.
    board = copy.deepcopy(tree.member(device, "KESTRANE NUMBER"))
    for field in ("Value", "Default"):
        tree.field(board, field).raw = struct.pack("<I", number)
    return group(tree, device, key, name, "SLAVE_EIP", "", [
        board,
        # The module's adapter side is a server: its name is the item database's like a device's.
        copy.deepcopy(tree.member(device, "EQUIP_TYPE")),
        u("EQUIPMENT STATE", "Active", U8, 1),
        u("STATE_FOR_DIAG", "Diagnostic State", U32, 1, flags=1),
        text_value(tree, text_pattern, "TOPIC NAME", "Device Name", topic),
        text_value(tree, text_pattern, "COMMENT", "Comment", ""),
        u("FORMAT", "Format", U16, 0, flags=1),
        u("FORMAT_INPUT", "Input Format", U8, 1, flags=1),
        u("FORMAT_OUTPUT", "Output Format", U8, 2, flags=1),
        u("NET_PROTOCOL", "Protocol", U32, 0, flags=1),
        u("MES_MAX_REQUEST", "Maximum Requests", U8, 1, flags=1),
        # Not known until the configuration is saved: the save assigns both.
        u("GEN_CONN_ID", "Connection Identifier", U32, 0xFFFF, flags=0x4001),
        u("LOCAL_SLAVE_ID", "Local Slave Identifier", U16, 0, flags=1),
        assembly("ASSY_0", "Configuration", config, 1, 0, flags=1),
        assembly("ASSY_1", "Inputs (O->T)", in_instance, 2, in_size),
        assembly("ASSY_2", "Outputs (T->O)", out_instance, 3, out_size)])


if __name__ == "__main__":
    sys.exit(main())
