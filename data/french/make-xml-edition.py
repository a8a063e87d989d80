#!/usr/bin/env python3
"""Writes the French edition of an XML description.

usage: make-french.py TEXTS SOURCE TARGET

TEXTS holds "English<TAB>French" lines (data/french/xml-texts.txt). The edition is SOURCE with
the Name and the Help of each Group and Param (a help topic's Help excepted), the Value of each Unit
property and the Value of each
Element of a "Comment" array replaced by its French text when TEXTS has one (the blanks that lead a
name kept); nothing else of the file changes.
"""
import html
import re
import sys


def read_texts(path):
    texts = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 2 or not parts[0] or not parts[1]:
                raise SystemExit(f"{path}:{number}: not \"English<TAB>French\"")
            texts[parts[0]] = parts[1]
    return texts


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def translated(value, texts):
    text = html.unescape(value)
    stripped = text.lstrip(" ")
    if stripped in texts:
        return escape(text[: len(text) - len(stripped)] + texts[stripped])
    return value


def french_edition(source, texts):
    def attribute(tag, name):
        return re.sub(r'(\s' + name + r'=")([^"]*)(")',
                      lambda m: m.group(1) + translated(m.group(2), texts) + m.group(3), tag, count=1)

    def names(tag):
        tag = attribute(tag, "Name")
        # A help topic's Help names a section of the help file, no text.
        if re.search(r'\sKey="SYS_HELP', tag):
            return tag
        return attribute(tag, "Help")

    # A tag ends at the first ">" outside its quoted values ("T->O" is a name).
    source = re.sub(r'<(?:Group|Param)\b(?:[^>"]|"[^"]*")*>', lambda m: names(m.group(0)), source)
    source = re.sub(r'<Property\s+Name="Unit"(?:[^>"]|"[^"]*")*>', lambda m: attribute(m.group(0), "Value"), source)
    return re.sub(r'<Array\s+Name="Comment"\s*>.*?</Array>',
                  lambda m: re.sub(r'<Element\b(?:[^>"]|"[^"]*")*>', lambda e: attribute(e.group(0), "Value"), m.group(0)),
                  source, flags=re.S)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    texts = read_texts(argv[1])
    with open(argv[2], encoding="utf-8") as f:
        source = f.read()
    with open(argv[3], "w", encoding="utf-8") as f:
        f.write(french_edition(source, texts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
