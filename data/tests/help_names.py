#!/usr/bin/env python3
"""The help quotes the program's own names: each menu path it gives (<em>Menu &gt; Item</em>) is made of
texts of the program's menus, and each tab its page headings name ("Device: Port Configuration (online)")
is a text of the program, a page title of its sources or a page name of its installed descriptions. The
French help's menu paths are made of the French program's menu texts: the English menus, each text put
through the French tables of the sources that make them (a text with no French one stays as it is).
The other names the French help gives (<strong>, <dt> lists, single <em>, links and headings) are not the
English program's texts where the French program shows a French one: its French texts are read from its
own tables (the window layer's translation tables, the string tables paired by id, the French edition of
the dialog files, data/french/xml-texts.txt and the descriptions' "_fr" attributes).
Run with the source tree as argument; exit 1 naming each name the program does not have, and each English
name of the French help with the French text the program shows."""
import html
import json
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
page = (root / "data/help/Tarvic.html").read_text(encoding="utf-8")

# The menus: the main window's (both menu bars), the plug-in's channel menus and the workspace's tab menus.
menu_sources = [root / "app/src/FrameResources.cpp", root / "plugin/common/src/PluginModule.cpp",
                root / "app/src/WorkspaceResources.cpp"]
PAIR = re.compile(r'\{"((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)"\}')
menu_texts = set()
french_menu_texts = set()
for source in menu_sources:
    code = source.read_text(encoding="utf-8")
    # The French table of the source: its {"English", "French"} pairs (the window layer's translation table).
    french = dict(PAIR.findall(code))
    for text in re.findall(r'"text": "([^"]*)"', code):
        menu_texts.add(text.split("\\t")[0].replace("&", ""))
        label, tab, _ = text.partition("\\t")
        french_menu_texts.add(french.get(label, label).replace("&", ""))

# The program's texts: string literals of its sources and names of its installed descriptions.
texts = set()
for folder in ("app/src", "plugin", "vantor/src", "vantor/res", "edscore/src"):
    for source in (root / folder).rglob("*.cpp"):
        if "/tests/" in source.as_posix():
            continue
        texts.update(t.replace("&", "") for t in re.findall(r'"((?:[^"\\]|\\.)*)"', source.read_text(encoding="utf-8")))
for xml in (root / "data/xml").glob("*.xml"):
    texts.update(re.findall(r'Name="([^"]*)"', xml.read_text(encoding="utf-8")))

failures = []
french_page = (root / "data/help/Tarvic_fr.html").read_text(encoding="utf-8")
for name, text, menus in (("", page, menu_texts), ("French help: ", french_page, french_menu_texts)):
    for path in re.findall(r"<em>([^<]*&gt;[^<]*)</em>", text):
        path = " ".join(html.unescape(path).split())
        for part in path.split(">"):
            part = part.strip()
            if part not in menus:
                failures.append(f'{name}menu path "{path}": no menu text "{part}"')
# The French program's texts, by the English text each stands for.
LITERAL = r'"(?:[^"\\]|\\.)*"'
LITERALS = r'(?:' + LITERAL + r'\s*)+'
# A table of the sources: a string table (kEnglish[], kFrench[], by id), a translation table of the window
# layer (kFrench...[] of {"English", "French"}) or two lists of texts in the same order.
DECLARATION = re.compile(r'\b(ST_STRING_RESOURCE\s+)?(\w+)\s*(?:\[\])?\s*=\s*\{(.*?)\};', re.S)
BY_ID = re.compile(r'\{\s*([^{}",]+?)\s*,\s*(' + LITERALS + r')\}')
BY_TEXT = re.compile(r'\{\s*(' + LITERALS + r'),\s*(' + LITERALS + r')\}')
# {ID, "English", "French"}, and the texts the code picks by language (bFrench ? "Nom" : "Name").
BOTH = re.compile(r'\{\s*[^{}",]+?\s*,\s*(' + LITERALS + r'),\s*(' + LITERALS + r')\}')
PICKED = re.compile(r'French\w*(?:\(\))?\s*\?\s*(' + LITERALS + r'):\s*(' + LITERALS + r')')
SOURCE_FOLDERS = ("app/src", "plugin", "vantor/src", "vantor/res", "configmanager", "edscore/src", "builder/src",
                  "platform")


def c_text(literals):
    text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)), text)


def label(text):
    """A text as the help names it: without its mnemonic, its key ("\\tF2"), its arrows ("< &Back") and its
    colon."""
    text = text.replace("&", "").split("\t")[0]
    return " ".join(re.sub(r"^[\s<]*|[\s>:]*$", "", text).split())


def key(text):
    # "View or Print EDS File ..." and "View or Print EDS File..." name the same button.
    return label(text).replace(" ...", "...")


def own(path):
    return not re.search(r"/(tests|bench|fuzz)/", path.as_posix())


pairs = []
# How many pairs each kind of table gave: a kind that gives none is a table the check no longer finds.
found_by = dict.fromkeys(("translation tables", "string tables", "dialog editions", "xml-texts.txt"), 0)


def add(kind, found):
    found = list(found)
    pairs.extend(found)
    if kind in found_by:
        found_by[kind] += len(found)


lone_tables = {}
for folder in SOURCE_FOLDERS:
    for source in sorted((root / folder).rglob("*.cpp")):
        if not own(source):
            continue
        code = source.read_text(encoding="utf-8")
        by_id = {"English": {}, "French": {}}
        lists = {"English": [], "French": []}
        for table, name, body in DECLARATION.findall(code):
            if not (table or "French" in name or "English" in name):
                continue
            side = "French" if "French" in name else "English"
            if side == "French" and BY_TEXT.search(body):
                add("translation tables", ((c_text(a), c_text(b)) for a, b in BY_TEXT.findall(body)))
            elif BY_ID.search(body):
                by_id[side].update((re.sub(r"\s", "", i), c_text(t)) for i, t in BY_ID.findall(body))
            else:
                lists[side] = [c_text(t) for t in re.findall(LITERALS, body)]
        if len(lists["English"]) == len(lists["French"]):
            add("lists", zip(lists["English"], lists["French"]))
        add("both", ((c_text(a), c_text(b)) for a, b in BOTH.findall(code)))
        add("picked", ((c_text(b), c_text(a)) for a, b in PICKED.findall(code)))
        if by_id["English"] and by_id["French"]:
            add("string tables", ((t, by_id["French"][i]) for i, t in by_id["English"].items() if i in by_id["French"]))
        elif by_id["English"] or by_id["French"]:
            # An edition's table alone in its file (the library's English and French editions): paired with the
            # other lone tables of its folder.
            lone_tables.setdefault(source.parent, []).append(by_id)
for tables in lone_tables.values():
    english = {i: t for by_id in tables for i, t in by_id["English"].items()}
    french = {i: t for by_id in tables for i, t in by_id["French"].items()}
    add("string tables", ((t, french[i]) for i, t in english.items() if i in french))


def edition_pairs(english, french):
    """The texts and titles of a dialog file and of its French edition, met at the same place."""
    if isinstance(english, dict) and isinstance(french, dict):
        for name in english.keys() & french.keys():
            if name in ("text", "title") and isinstance(english[name], str) and isinstance(french[name], str):
                yield english[name], french[name]
            else:
                yield from edition_pairs(english[name], french[name])
    elif isinstance(english, list) and isinstance(french, list) and len(english) == len(french):
        for a, b in zip(english, french):
            yield from edition_pairs(a, b)


dialog_texts = set()
for folder in SOURCE_FOLDERS:
    for edition in (root / folder).rglob("*_fr.json"):
        english = edition.with_name(edition.name.replace("_fr.json", ".json"))
        if own(edition) and english.exists():
            found = list(edition_pairs(json.loads(english.read_text(encoding="utf-8")),
                                       json.loads(edition.read_text(encoding="utf-8"))))
            add("dialog editions", found)
            dialog_texts.update(a for a, _ in found)
for line in (root / "data/french/xml-texts.txt").read_text(encoding="utf-8").splitlines():
    if "\t" in line and not line.startswith("#"):
        add("xml-texts.txt", [tuple(line.split("\t", 1))])
xml_texts = set()
for xml in [root / "data/EIP_Consoleinfo.xml", *sorted((root / "data/xml").glob("*.xml"))]:
    for tag in re.findall(r'<(?:[^>"]|"[^"]*")*>', xml.read_text(encoding="utf-8")):
        attributes = {a: html.unescape(v) for a, v in re.findall(r'(\w+)="([^"]*)"', tag)}
        xml_texts.update(v for a, v in attributes.items() if a in ("Name", "Value"))
        for attribute, french in attributes.items():
            english = attributes.get(attribute[:-3], attributes.get(attribute[:-3] + "_gb"))
            if attribute.endswith("_fr") and english is not None:
                add("attributes", [(english, french)])
failures += [f"no French text found in the program's {kind}" for kind, count in found_by.items() if not count]
french_of = {}
for english, french in pairs:
    french_of.setdefault(key(english), {}).setdefault(key(french), label(french))

# The English program's texts: its string literals, its dialog files and its descriptions' names and values.
program = {key(t) for t in texts | dialog_texts | xml_texts}
names = []
for tag in ("strong", "dt", "em", "a", "h3"):
    for name in re.findall(rf"<{tag}\b[^>]*>([^<]*)</{tag}>", french_page):
        if tag == "em" and "&gt;" in name:
            continue
        name = " ".join(html.unescape(name).split())
        names += name.split(", ") if tag == "dt" else [name]
for name in dict.fromkeys(names):
    french = french_of.get(key(name), {})
    if key(name) in program and french and key(name) not in french:
        failures.append(f'French help: "{name}" is a text of the English program; the French program shows '
                        + " or ".join(f'"{t}"' for t in sorted(french.values())))

kinds = ("Channel", "Device", "Device or module", "Device or local slave", "Local slave", "Module in a rack")
for heading in re.findall(r"<h3>([^<]*)</h3>", page):
    kind, _, tab = html.unescape(heading).partition(": ")
    if kind not in kinds:
        continue
    tab = re.sub(r"\s*\([^)]*\)$", "", tab)
    if tab not in texts:
        failures.append(f'heading "{heading}": no tab "{tab}" in the program')

for failure in failures:
    print(failure)
print(f"{len(failures)} names the program does not have (in the French help: in English)" if failures
      else "every menu path, tab and name of the help is the program's")
sys.exit(1 if failures else 0)
