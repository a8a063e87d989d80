#!/usr/bin/env python3
"""The help quotes the program's own names: each menu path it gives (<em>Menu &gt; Item</em>) is made of
texts of the program's menus, and each tab its page headings name ("Device: Port Configuration (online)")
is a text of the program, a page title of its sources or a page name of its installed descriptions. The
French help's menu paths are made of the French program's menu texts: the English menus, each text put
through the French tables of the sources that make them (a text with no French one stays as it is).
Run with the source tree as argument; exit 1 naming each name the program does not have."""
import html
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
print(f"{len(failures)} names the program does not have" if failures else "every menu path and tab of the help is the program's")
sys.exit(1 if failures else 0)
