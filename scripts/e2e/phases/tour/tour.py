#!/usr/bin/env python3
"""Reads the tour's step log: the commands greyed in each state of the tour ("menustate" lines), and the
commands greyed in every state it was seen in, each with the rule that greys it.

Usage: tour.py STEPS_LOG
Fails (exit 1) when the tour did not end, logged no menu state, or a command greyed in every state has
no rule written below: such a command is never reachable in the tour and someone must say why.
"""
import collections
import re
import sys

# Commands the tour never finds enabled, and why (the rule that greys each one), by menu path; context
# menus have no title, so their paths are the item alone.
ALWAYS_GREYED = {
    'Description > Add': "Add Module offers a module only below the catalogue's maximum of configured boards (MaxConfiguredBoards), which is 1; module 1 is configured",
    'Cut': "a channel-tree command is available on a node only when the node's profile names its rule; no profile of the channel's configuration (conf_tcp.xml) names SYS_CMD_CUT",
    'Devices > Cut': 'as Cut',
    'Insert': "no profile of the channel's configuration names an insert rule (SYS_CMD_INSERT); devices come in by Library > Insert in Configuration or a drag",
    'Devices > Insert': 'as Insert',
    'Add Module': "offered only on an empty slot of a rack (a slot without an EDS file); the tour selects none (the commands phase does)",
    'Devices > Add Module': 'as Add Module',
    'Paste': 'enabled only after Cut or Copy of a node; the tour copies nothing (it changes nothing)',
    'Devices > Paste': 'as Paste',
    'Items > Add Item(s)': "enabled on an I/O block (a connection node under a device's item configuration); the tour opens none",
    'Items > Delete Item(s)': "needs selected items in an item list; the tour's channel declares none",
    'Items > Rename Item': "needs one selected item in an item list; the tour's channel declares none",
    'Items > Properties': "needs a selected item in an item list; the tour's channel declares none",
    'Library > Sort...': 'offered only when the device library has more than one sort order; this library has one',
    'Sort...': 'as Library > Sort...',
    'Network > Properties': "the network window's profiles (net_tcp.xml) name no sheet for a detected device",
    'Properties': "the network window's profiles (net_tcp.xml) name no sheet for a detected device",
}

LINE = re.compile(r'^\s*[\d.]+\s+menustate (\S+) "(.*)" (enabled|greyed)$')


def main(path):
    states = collections.OrderedDict()
    greyed = collections.defaultdict(set)
    seen = collections.defaultdict(set)
    ended = False
    with open(path, encoding="utf-8", errors="replace") as log:
        for line in log:
            if "PASSED script done" in line:
                ended = True
            m = LINE.match(line.rstrip("\n"))
            if not m:
                continue
            state, command, how = m.groups()
            states.setdefault(state, None)
            seen[command].add(state)
            if how == "greyed":
                greyed[command].add(state)
    ok = True
    if not ended:
        print("tour: the script did not end")
        ok = False
    if not states:
        print("tour: no menu state was logged")
        return 1
    print("Commands greyed, by state of the tour:")
    for state in states:
        names = sorted(c for c in greyed if state in greyed[c])
        print("  %s: %s" % (state, ", ".join(names) if names else "(none)"))
    always = sorted(c for c in seen if greyed[c] == seen[c])
    print("Greyed in every state it was seen in:")
    for command in always:
        rule = ALWAYS_GREYED.get(command)
        print("  %s (%d states): %s" % (command, len(seen[command]), rule or "NO RULE KNOWN"))
        if rule is None:
            ok = False
    if not always:
        print("  (none)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
