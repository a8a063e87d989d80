#!/usr/bin/env python3
"""Reads the step log of the French tour and fails on every English text a window showed.

usage: check_french.py [--listing LISTING] STEPS.LOG EDS-FOLDER...

The tour logs, after each window it opens, every text the open windows show ("texts" steps, one
"texts" line a text) and the commands of each menu it opens ("menustate" lines); --listing names the
listing it saved in French, read line by line. A text is English when one of its words is an English
word of the interface once what stays as it is was taken out of it: the names the device descriptions
give (every quoted text of the EDS files of the folders named), the names the run gave its devices,
product and protocol names, dates and addresses, the CIP descriptions of the statuses (the standard's
words, without French text), and in the listing its fixed words. The English words are not listed by
hand: they are the words of the English side of the program's French tables (its string tables, the
window layer's translation tables, the descriptions' data/french/xml-texts.txt) that no French text
of them, nor the French help, holds. Each English text is printed once with the window (the
screenshot) that showed it first.
Exit 0 when none was found, 1 otherwise, 2 when the log (or the listing) holds no text at all.
"""
import functools
import glob
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", ".."))
# The program's sources that hold its French tables, and the descriptions' table.
SOURCE_FOLDERS = ["app/src", "plugin", "vantor/src", "vantor/res", "configmanager/src", "edscore/src", "builder/src"]
XML_TEXTS = "data/french/xml-texts.txt"
LITERAL = r'"(?:[^"\\]|\\.)*"'
# {"English", "French"}: a translation table of the window layer (ST_TEMPLATE_TEXT) or a pair the code picks by
# language; {ID, "English", "French"}: a table that carries both.
PAIR = re.compile(r'\{\s*(' + LITERAL + r')\s*,\s*(' + LITERAL + r')\s*\}')
TRIPLE = re.compile(r'\{\s*\w+\s*,\s*((?:' + LITERAL + r'\s*)+),\s*((?:' + LITERAL + r'\s*)+)\}')
# kEnglish[] / kFrench[] (and their kin): string tables by id, one each language.
TABLE = re.compile(r'\b(\w*(?:English|French|EN|FR|Fr|En)\w*)\[\]\s*=\s*\{(.*?)\n\};', re.S)
ENTRY = re.compile(r'\{\s*[A-Za-z_][\w:]*\s*,\s*((?:' + LITERAL + r'\s*)+)\}')
WORD_OF_TEXT = re.compile(r"[A-Za-zÀ-ÿ][A-Za-zÀ-ÿ'-]*")


def c_text(literals):
    """The text of adjacent C literals, its escapes made blanks (\\n, \\t) or characters."""
    text = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
    text = re.sub(r"\\[nrt]", " ", text)
    text = re.sub(r"\\u[0-9a-fA-F]{4}", "'", text)
    return re.sub(r"\\(.)", r"\1", text)


def words_of(text):
    # Format conversions and mnemonics are no words; a word in capitals is a code.
    text = re.sub(r"%[-+ #0-9.]*l*[a-zA-Z]", " ", text.replace("&", ""))
    return {w.lower().strip("'-") for w in WORD_OF_TEXT.findall(text) if not (len(w) > 1 and w.isupper())}


@functools.lru_cache(maxsize=None)
def french_tables(root=ROOT):
    """(English texts, French texts) of the program's French tables and of the descriptions' table."""
    english, french = [], []
    for folder in SOURCE_FOLDERS:
        for path in sorted(glob.glob(os.path.join(root, folder, "**", "*.cpp"), recursive=True)):
            if "/tests/" in path or "/bench/" in path:
                continue
            with open(path, encoding="utf-8") as f:
                code = f.read()
            for a, b in PAIR.findall(code):
                english.append(c_text(a))
                french.append(c_text(b))
            for a, b in TRIPLE.findall(code):
                english.append(c_text(a))
                french.append(c_text(b))
            for name, body in TABLE.findall(code):
                side = french if re.search(r"French|FR|Fr", name) else english
                side.extend(c_text(e) for e in ENTRY.findall(body))
    with open(os.path.join(root, XML_TEXTS), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or "\t" not in line:
                continue
            a, b = line.rstrip("\n").split("\t", 1)
            english.append(a)
            french.append(b)
    return english, french


def english_vocabulary(root=ROOT):
    """The words of the English side of the French tables that no French text of them holds: a French
    text never shows one."""
    english, french = french_tables(root)
    french_words = set()
    for text in french:
        french_words |= words_of(text)
    words = set()
    for text in english:
        words |= words_of(text)
    return {w for w in words - french_words if len(w) > 1}


# The CIP descriptions of general and extended statuses have no French text, and the CIP services are
# named as the standard names them: they are kept as they are, wherever they are shown (the texts of
# these sources that no French table pairs).
KEPT_SOURCES = ["plugin/user/src/ToolEIPStatus.cpp", "plugin/user/src/DiagStateTexts.cpp"]
# The services are kept only as whole texts (the list's item): "Save" or "Reset" inside a text is a word.
WHOLE_SOURCES = ["plugin/user/src/UserLnkEIPOnlineAction.cpp"]
# The listing's own fixed words (its summary, its header and its date) are the same in every language;
# its section titles are translated, so they are in a French table and not kept.
LISTING_SOURCES = ["app/src/ProtocolListing.cpp", "plugin/common/src/BaseLstFile.cpp",
                   "plugin/user/src/UserRuleMasterLst.cpp", "plugin/user/src/UserRuleEtherNetIPLst.cpp",
                   "plugin/user/src/UserRuleLstTls.cpp"]
# Words French uses as they are that no French table happens to hold.
SHARED = {"auto", "scanner"}


def kept_patterns(sources, root=ROOT, whole=False):
    english, _ = french_tables(root)
    paired = set(english)
    patterns = []
    for source in sources:
        with open(os.path.join(root, source), encoding="utf-8") as f:
            code = f.read()
        for literal in re.findall(LITERAL + r'(?:\s*' + LITERAL + r')*', code):
            text = c_text(literal).strip()
            # A text of formats alone ("%s = %s") would take out anything.
            if text in paired or not re.search(r"[A-Za-z]{3}", re.sub(r"%[-+ #0-9.]*l*[a-zA-Z]", " ", text)):
                continue
            pattern = re.escape(text)
            # A conversion stands for a value, padded or not.
            pattern = re.sub(r"%[-+ #0-9.]*l*[a-zA-Z]", r"\\s*\\S*", pattern.replace("\\%", "%"))
            patterns.append("^" + pattern + "$" if whole else pattern)
    # The longest first, so that a text is taken out before a shorter one inside it.
    return [re.compile(p) for p in sorted(set(patterns), key=len, reverse=True)]


ENGLISH = english_vocabulary() - SHARED
CIP_TEXTS = kept_patterns(KEPT_SOURCES)
SERVICE_NAMES = kept_patterns(WHOLE_SOURCES, whole=True)

# Texts that stay as they are: product, protocol and maker names, the keyboard panes' codes.
KEPT = ["E2E Unknown Adapter", "Forward Open", "EtherNet/IP", "TCP/IP", "Ethernet II", "Ethernet", "DHCP", "BOOTP", "SNMP", "EDS", "CIP", "RPI",
        "MAC", "Tarvic", "Dravo", "Brisant", "Corvel", "Plain", "Rack", "E2E", "PLC",
        # What the run's devices report of themselves (the plain adapter's host and domain names), and a
        # progress bar's template text, which it never draws.
        "lab.example", "plain", "Progress1",
        # The comment the user gave a module in the connection phase; the header CIP names Run/Idle.
        "Left bank", "Run/Idle"]

DATE = re.compile(r"\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +\d+ [\d:]+ \d{4}\b")
# The listing's header date, by its English names in every language ("Tuesday, December 15, 2026 At 17:12").
LONG_DATE = re.compile(r"\b[A-Z][a-z]+day, [A-Z][a-z]+ \d+, \d{4} At \d+:\d+")
DEVICE_LABEL = re.compile(r"^\[\d+\][\d. ]+?\s{3}\S+\s\s")
WORD = re.compile(r"[A-Za-zÀ-ÿ][A-Za-zÀ-ÿ'-]*")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def eds_names(folders):
    names = set()
    for folder in folders:
        for path in glob.glob(os.path.join(folder, "**", "*.eds"), recursive=True):
            with open(path, encoding="latin-1") as f:
                for value in re.findall(r'"([^"\n]*)"', f.read()):
                    if len(value) > 1 and not value.startswith("$"):
                        names.add(value)
    # The longest first, so that a name is taken out before a shorter one inside it.
    return sorted(names, key=len, reverse=True)


def english_words(text, kept, patterns=(), menu=False):
    text = DATE.sub(" ", text.replace("&", ""))
    text = LONG_DATE.sub(" ", text)

    # The name the user gave a device, in its tree label "[005]   10. 78.  0. 15   Size  E2E Size Adapter".
    text = DEVICE_LABEL.sub(" ", text)
    for name in kept:
        text = text.replace(name, " ")
    # After the names: a fixed text's value may be one ("Connection: Exclusive Owner").
    # A window's list may show a service by its name; a menu command never is one.
    for pattern in list(patterns) + CIP_TEXTS + ([] if menu else SERVICE_NAMES):
        text = pattern.sub(" ", text)
    # A word in capitals is a code (IN, OUT, a key), not a word of the language.
    return [w for w in WORD.findall(text) if not (len(w) > 1 and w.isupper()) and w.lower().strip("'-") in ENGLISH]


def main(argv):
    argv = list(argv)
    listing = None
    if len(argv) > 2 and argv[1] == "--listing":
        listing = argv[2]
        del argv[1:3]
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    kept = eds_names(argv[2:]) + sorted(KEPT, key=len, reverse=True)
    window, seen, found, count = "start", set(), [], 0
    shot = re.compile(r"line \d+: shot (\S+)\s+ok")
    texts = re.compile(r'^\s*[\d.]+\s+texts "(.*)"\s*$')
    menu = re.compile(r'^\s*[\d.]+\s+menustate (\S+) "(.*)" (?:enabled|greyed)\s*$')
    with open(argv[1], encoding="utf-8", errors="replace") as log:
        for line in log:
            m = shot.search(line)
            if m:
                window = m.group(1)
                continue
            m = texts.match(line)
            candidates = []
            in_menu = False
            if m:
                candidates = [unescape(m.group(1))]
            else:
                m = menu.match(line)
                if m:
                    candidates = [part for part in unescape(m.group(2)).split(" > ")]
                    in_menu = True
            for text in candidates:
                count += 1
                if (text, in_menu) in seen:
                    continue
                seen.add((text, in_menu))
                words = english_words(text, kept, menu=in_menu)
                if words:
                    found.append((window, text, words))
    if count == 0:
        print("check_french: the log holds no text", file=sys.stderr)
        return 2
    if listing is not None:
        fixed = kept_patterns(LISTING_SOURCES)
        with open(listing, "rb") as f:
            lines = [line.strip() for line in f.read().decode("utf-8", errors="replace").splitlines()]
        lines = [line for line in lines if line.strip("- ")]
        if not lines:
            print("check_french: the listing holds no text", file=sys.stderr)
            return 2
        for line in lines:
            count += 1
            words = english_words(line, kept, fixed)
            if words:
                found.append(("listing", line, words))
    for window, text, words in found:
        print(f"check_french: {window}: English text {text!r} ({', '.join(words)})")
    print(f"check_french: {count} texts read, {len(seen)} different, {len(found)} English")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
