#!/usr/bin/env python3
"""A configuration folder kept whole before a start and compared whole after it: every file (the
"EDS" folder's too) byte for byte. A save of an unchanged configuration writes the same bytes, but for
the few fields named in FIELDS, each with the reason it may change; the rest of such a file is still
compared, and each named field must be found where it is named (a file whose field is gone fails). A
file added or removed, or a difference anywhere else, fails, naming the file and the first byte that
differs.

FIELDS holds what any save may change; LANGUAGE_FIELDS what a save in another language may change too.
The channel's tree ("EipIOBin.<board><channel>") is read into its nodes (shared/paramtree.py) for that
compare: only the texts of TREE_LANGUAGE_MEMBERS and TREE_LANGUAGE_VALUES may differ.

ITEM_FILES names the files a start that only adds items writes anew: "--items" leaves them out of a
compare whose save added items (the rest, the channel's tree among them, must stay as it was).

Usage: savedfolder.py keep FOLDER COPY           (COPY made anew, the files' times kept)
       savedfolder.py compare COPY FOLDER [--language] [--items]
       savedfolder.py same-type-items FOLDER     (exit 0 when an I/O block of the item files holds
                                                  three items of one type or more)
       savedfolder.py language-values FOLDER     (exit 0 when the channel's tree holds a text of
                                                  TREE_LANGUAGE_VALUES: a connection's listing text)"""
import pathlib
import re
import shutil
import sys

import paramtree


def _masked(patterns):
    """A rule that puts "<field>" in the place of each pattern's group 1 and fails when a pattern is not
    found at all (the named field is no longer where it is named)."""
    def rule(data, name):
        for pattern in patterns:
            found = [0]

            def put(m):
                found[0] += 1
                return data_of(m, b"<field>")
            data = re.sub(pattern, put, data)
            if not found[0]:
                raise ValueError("%s: no %r to set aside" % (name, pattern.decode("latin-1")))
        return data
    return rule


def data_of(m, text):
    """The match with its group 1 replaced by text."""
    start, end = m.span(1)
    whole = m.group(0)
    return whole[:start - m.start()] + text + whole[end - m.start():]


# (file name pattern, field, reason, rule over (before, after) bytes or one file's bytes)
FIELDS = [
    (r".*\.XSY", "the dateTime attribute of each DDTSource",
     "the export stamps each structure with the time of the save",
     _masked([rb'<DDTSource [^>]*dateTime="(dt#[0-9:-]+)"'])),
    (r"item configuration\.lst", "the line \"| DATE    = ...\"", "the listing is dated at each save",
     _masked([rb"\| DATE    = ([^\r\n]*)\r\n"])),
    (r"protocol configuration\.lst", "the line \"| DATE    = ...\"", "the listing is dated at each save, to the minute",
     _masked([rb"\| DATE    = ([^\r\n]*)\r\n"])),
    (r"DescCnf\.ini", "the value of Modif", "a save stamps the configuration with the day's date",
     _masked([rb"(?m)^Modif=([^\r\n]*)"])),
    (r"Slave\d+_\d+\.eds", "the values of ModDate and ModTime",
     "the adapter description of the module's local slaves is stamped with the time of each save",
     _masked([rb"ModDate = ([^;\r\n]*);", rb"ModTime = ([^;\r\n]*);"])),
    (r"Log\.txt", "the whole file, a log",
     "the parameter library's trace is written anew at each start with what that start looked up",
     lambda data, name: b"<file>"),
]


def _numbers(data, name):
    """The numbers of the file in their order (its words are the language's)."""
    return b" ".join(re.findall(rb"\d+", data))


# A log grows by what each start and save write: the part written before must stay as it was.
APPENDED = [
    (r"Tarvic\.log", "each start and save add their lines"),
]

# The members of the channel's tree a parameter's description is written in, by (member, kind): the
# only texts of the tree a save in another language may change. A number, a key, an alias, a value or
# any other member never differs; nor do the numbers an allowed text holds.
TREE_LANGUAGE_MEMBERS = {
    ("Name", paramtree.STRING): "its name as shown",
    ("Help", paramtree.STRING): "its help text",
    ("Unit", paramtree.STRING): "its unit",
    ("Comment", paramtree.TEXTS): "the labels of its values",
}


# The parameters whose value is a text written in the user's language, by (key, member): a connection's
# listing text, made again at each save from its parameters' names, values and units (in the user's
# language as those are), under the names of their groups ("No Group Specified" for the settings of no
# group of the EDS). The listing writes it as it is, so it stays in the language of the save: the listing
# of a save in French is French throughout, and a save in one language always writes the same text.
TREE_LANGUAGE_VALUES = {
    ("LST_PARAM", "Value"): "a connection's listing text of its configuration settings, made at each save as the "
                            "listing that shows it",
}


def _tree_language_text(member, kind, key):
    if (member, kind) in TREE_LANGUAGE_MEMBERS:
        return (member, kind)
    if kind == paramtree.STRING and (key, member) in TREE_LANGUAGE_VALUES:
        return (key, member)
    return None


def tree_differences(old, new, name):
    """The differences of two channel trees outside the texts of TREE_LANGUAGE_MEMBERS and
    TREE_LANGUAGE_VALUES, as lines."""
    failures, set_aside = paramtree.differences(old, new, _tree_language_text)
    out = ["%s differs outside the texts of the language: %s" % (name, f) for f in failures]
    # Each member named must be found where it is named (in a tree read whole): a tree without them
    # sets nothing aside.
    if not failures:
        out += ["%s: no member %s (kind 0x%X) to set aside" % (name, member, kind)
                for member, kind in sorted(TREE_LANGUAGE_MEMBERS) if (member, kind) not in set_aside]
        out += ["%s: no parameter %s with its %s to set aside" % (name, key, member)
                for key, member in sorted(TREE_LANGUAGE_VALUES) if (key, member) not in set_aside]
    return out


LANGUAGE_FIELDS = [
    (r"item configuration\.lst", "the text after \"DATA TYPE       = \"",
     "an item's type and direction in the user's language", _masked([rb"      DATA TYPE       = ([^\r\n]*)\r\n"])),
    (r".*\.XSY", "the text of each comment", "the members' comments are in the user's language",
     _masked([rb"<comment>([^<]*)</comment>"])),
    (r"protocol configuration\.lst", "its words (its numbers compared in their order)",
     "the listing is written in the user's language", _numbers),
    (r"Slave\d+_\d+\.eds", "the text of its comment lines (\"$ ...\")",
     "the scanner's settings are described in the user's language", _masked([rb"(?m)^\$([^\r\n]*)"])),
    (r"EipIOBin\.\d+", "the texts of its parameters' members %s and the %s (the rest of the tree compared node "
     "by node)" % (", ".join("%s (%s)" % (m, w) for (m, _), w in sorted(TREE_LANGUAGE_MEMBERS.items())),
                   ", ".join("%s of %s (%s)" % (m, k, w) for (k, m), w in sorted(TREE_LANGUAGE_VALUES.items()))),
     "the parameters are described, and a connection's settings listed, in the user's language", "tree"),
]


# Files the items a start added are written in; each is left out whole by a compare across that start.
ITEM_FILES = [
    (r"ConfTag1_0\.(Bin|Def)", "the item files hold the items added"),
    (r"item configuration\.lst", "the listing of the items lists the items added"),
    (r".*\.XSY", "the structures describe the items added"),
]


def same_type_items(folder):
    """The most items of one type one I/O block of the saved item files holds (0 without the files)."""
    import itemfiles
    if not (pathlib.Path(folder) / "ConfTag1_0.Bin").is_file():
        return 0
    most = 0
    for _, blocks in itemfiles.devices(itemfiles.read_sections(folder)):
        for _, tags in blocks:
            for kind in {t["m_nTagType"] for t in tags}:
                most = max(most, sum(1 for t in tags if t["m_nTagType"] == kind))
    return most


def language_values(folder):
    """The texts of TREE_LANGUAGE_VALUES the channel's tree of a saved folder holds, not empty ones."""
    found = []
    for path in sorted(pathlib.Path(folder).glob("EipIOBin.*")):
        tree = paramtree.Tree(path.read_bytes())

        def walk(element):
            if element.children is None:
                return
            if element.kind == paramtree.PARAMETER:
                key = tree.text(element, "Key")
                for _, member in (k for k in TREE_LANGUAGE_VALUES if k[0] == key):
                    text = tree.text(element, member)
                    if text:
                        found.append(text)
            for child in element.children:
                walk(child)
        walk(tree.root())
    return found


def _label(pattern):
    return pattern.replace("\\.", ".").replace(".*", "*")


def keep(folder, copy):
    folder, copy = pathlib.Path(folder), pathlib.Path(copy)
    if copy.exists():
        shutil.rmtree(copy)
    shutil.copytree(folder, copy, symlinks=True)


def files(root):
    return {str(p.relative_to(root)): p for p in sorted(root.rglob("*")) if p.is_file() or p.is_symlink()}


def first_difference(a, b):
    n = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return "first difference at byte %d (%d and %d bytes): %r / %r" % (
        n, len(a), len(b), a[max(0, n - 20):n + 40], b[max(0, n - 20):n + 40])


def compare(copy, folder, language=False, fail=None, items=False):
    """The failures as lines; also given one by one to fail when it is set. Returns (failures, summary).
    With items, the files of ITEM_FILES are left out (the save compared added items)."""
    copy, folder = pathlib.Path(copy), pathlib.Path(folder)
    failures = []

    def bad(text):
        failures.append(text)
        if fail:
            fail(text)
    before, after = files(copy), files(folder)
    left_out = 0
    rules = FIELDS + (LANGUAGE_FIELDS if language else [])
    for name in sorted(set(before) | set(after)):
        if name not in after:
            bad("%s: removed by the save" % name)
            continue
        if name not in before:
            bad("%s: added by the save" % name)
            continue
        old, new = before[name].read_bytes(), after[name].read_bytes()
        base = pathlib.PurePath(name).name
        if items and any(re.fullmatch(pattern, base) for pattern, _ in ITEM_FILES):
            left_out += 1
            continue
        appended = next((reason for pattern, reason in APPENDED if re.fullmatch(pattern, base)), None)
        if appended is not None:
            if not new.startswith(old):
                bad("%s: its lines written before were changed (it may only grow: %s); %s"
                    % (name, appended, first_difference(old, new[:len(old)])))
            continue
        # The channel's tree is read and compared node by node (its string section's order follows its texts).
        if any(rule == "tree" and re.fullmatch(pattern, base) for pattern, _, _, rule in rules):
            try:
                for line in tree_differences(old, new, name):
                    bad(line)
            except (ValueError, StopIteration) as e:
                bad("%s: not a readable parameter tree: %s" % (name, e))
            continue
        try:
            for pattern, field, reason, rule in rules:
                if re.fullmatch(pattern, base):
                    old, new = rule(old, name + " before"), rule(new, name)
        except ValueError as e:
            bad(str(e))
            continue
        if old != new:
            named = [field for pattern, field, _, _ in rules if re.fullmatch(pattern, base)]
            bad("%s differs%s: %s" % (name, " outside %s" % ", ".join(named) if named else "",
                                      first_difference(old, new)))
    summary = "%d files compared byte for byte but for %s; the logs' lines each start adds" % (
        len(after) - left_out, "; ".join("%s of %s (%s)" % (f, _label(p), r) for p, f, r, _ in rules))
    if items:
        summary += "; %s left out whole (%s)" % (", ".join(_label(p) for p, _ in ITEM_FILES),
                                                 "; ".join(r for _, r in ITEM_FILES))
    return failures, summary


def main(argv):
    if len(argv) >= 3 and argv[0] == "keep":
        keep(argv[1], argv[2])
        return 0
    if len(argv) >= 2 and argv[0] == "same-type-items":
        # Three items of one type are the fewest the list's insertion rule puts in another order.
        return 0 if same_type_items(argv[1]) >= 3 else 1
    if len(argv) >= 2 and argv[0] == "language-values":
        return 0 if language_values(argv[1]) else 1
    if len(argv) >= 3 and argv[0] == "compare":
        failures, summary = compare(argv[1], argv[2], "--language" in argv[3:], items="--items" in argv[3:])
        for line in failures:
            print("savedfolder: " + line, file=sys.stderr)
        print("  " + summary)
        return 1 if failures else 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
