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
It also fails on an entry of those tables whose French text is its English one, unless the text is one
that reads the same in French (SAME_IN_FRENCH, each with its reason), and on a French text of the
descriptions' table that two English texts of different meanings share.
Exit 0 when none was found, 1 otherwise, 2 when the log (or the listing) holds no text at all.
"""
import functools
import glob
import html
import os
import re
import sys

from check import unescape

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


# A table by id that holds one language: kEnglish/kFrench and their kin, or an edition's kStrings.
ID_TABLE = re.compile(r'\b(\w*(?:English|French|EN|FR|Fr|En)\w*|kStrings)\[\]\s*=\s*\{(.*?)\n\};', re.S)
ID_ENTRY = re.compile(r'\{\s*([A-Za-z_][\w:]*)\s*,\s*((?:' + LITERAL + r'\s*)+)\}')
# The XML descriptions' texts that carry their French beside them (Name_fr, Help_fr, Value_fr).
XML_FOLDER = "data/xml"
XML_TAG = re.compile(r'<(?:[^>"]|"[^"]*")*>')


@functools.lru_cache(maxsize=None)
def french_pairs(root=ROOT):
    """Every entry of the French tables: (English text, French text, where it is), where the file and the
    entry's id or line."""
    pairs = []
    for folder in SOURCE_FOLDERS:
        # A French table by id whose file has no English one pairs with the English tables of its folder
        # (an edition's table in a file of its own).
        english_by_folder = {}
        lone_french = []
        for path in sorted(glob.glob(os.path.join(root, folder, "**", "*.cpp"), recursive=True)):
            if "/tests/" in path or "/bench/" in path:
                continue
            with open(path, encoding="utf-8") as f:
                code = f.read()
            where = os.path.relpath(path, root)
            for a, b in PAIR.findall(code) + TRIPLE.findall(code):
                pairs.append((c_text(a), c_text(b), where))
            english, french = {}, {}
            for name, body in ID_TABLE.findall(code):
                side = french if re.search(r"French|FR|Fr", name) else english
                for key, text in ID_ENTRY.findall(body):
                    side[key] = c_text(text)
            if english:
                english_by_folder.setdefault(os.path.dirname(path), {}).update(english)
            if french and not english:
                lone_french.append((path, french))
            for key, text in french.items():
                if key in english:
                    pairs.append((english[key], text, f"{where} {key}"))
        for path, french in lone_french:
            english = english_by_folder.get(os.path.dirname(path), {})
            where = os.path.relpath(path, root)
            for key, text in french.items():
                if key in english:
                    pairs.append((english[key], text, f"{where} {key}"))
    with open(os.path.join(root, XML_TEXTS), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("#") or "\t" not in line:
                continue
            a, b = line.rstrip("\n").split("\t", 1)
            pairs.append((a, b, f"{XML_TEXTS}:{number}"))
    for path in sorted(glob.glob(os.path.join(root, XML_FOLDER, "*.xml"))):
        with open(path, encoding="utf-8") as f:
            source = f.read()
        for tag in XML_TAG.finditer(source):
            for attribute in ("Name", "Help", "Value"):
                english = re.search(r'\s' + attribute + r'="([^"]*)"', tag.group(0))
                french = re.search(r'\s' + attribute + r'_fr="([^"]*)"', tag.group(0))
                if english and french:
                    line = source.count("\n", 0, tag.start()) + 1
                    pairs.append((html.unescape(english.group(1)), html.unescape(french.group(1)),
                                  f"{os.path.relpath(path, root)}:{line}"))
    return pairs


def french_tables(root=ROOT):
    """(English texts, French texts) of the program's French tables and of the descriptions' table."""
    pairs = french_pairs(root)
    return [a for a, _, _ in pairs], [b for _, b, _ in pairs]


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

# The texts of the French tables that read the same in French, each with why; any other entry whose
# French is its English text is an English text left in a French table (its words, being in a French
# text, would pass the window check). Texts are compared without mnemonics and the blanks around them.
SAME_IN_FRENCH = {
    "Tarvic": "the product's name",
    "Intel": "a maker's name, naming its byte order",
    "Motorola": "a maker's name, naming its byte order",
    "Ping": "the network tool's name",
    "Items": "the program's word for a published variable, in both languages",
    "Listing": "the French word for the printed listing",
    "Description": "the French word",
    "Module": "the French word",
    "Configuration": "the French word",
    "Configuration...": "the French word",
    "Diagnostic": "the French word",
    "Option": "the French word",
    "Options...": "the French word",
    "Identification": "the French word",
    "Production": "the French word",
    "Compatible": "the French word",
    "Instance": "the French word (a CIP object's instance)",
    "Service": "the French word (a CIP service)",
    "Format": "the French word",
    "Base": "the French word",
    "Port": "the French word",
    "Agent": "the French word (the SNMP agent)",
    "Information": "the French word (a message's level)",
    "Octets": "the French word",
    "Flash": "the French word for the flash memory",
    "Socket": "the word French uses for a network socket",
    "Ascii": "the code's name",
    "1 bit": "the unit's French name is the same",
    "8 bits": "the unit's French name is the same",
    "16 bits": "the unit's French name is the same",
    "32 bits": "the unit's French name is the same",
    "Padding": "the XSY export's comment, a code of the host exchange",
    "Revision %d.%d": "written into the library's entry names, which both languages read",
    "[Assembly]": "a section of the EDS file the program writes",
    "[Connection Manager]": "a section of the EDS file the program writes",
    "Slot%s_Reserved": "a key of the device descriptions",
    "Slot%s_Target_Error_Codes": "a key of the device descriptions",
    "Slot%s_Target_Error_Codes_0": "a key of the device descriptions",
    "Slot%s_Target_Error_Codes_1": "a key of the device descriptions",
}
# English texts of the descriptions' table that mean the same and so share their French text; two other
# texts given one French text are two meanings shown as one.
SYNONYMS = [{"Manufacturer", "Vendor"}, {"DNS Enable", "DNS Enabled"}]


def same_text(text):
    return text.replace("&", "").strip()


def table_faults(pairs):
    """The entries of the French tables that leave their English text as their French one (a text with
    no word, codes and numbers alone, excepted), and the French texts of the descriptions' table that
    stand for two English texts of different meanings."""
    faults = []
    for english, french, where in pairs:
        if same_text(english) == same_text(french) and words_of(english) and same_text(english) not in SAME_IN_FRENCH:
            faults.append(f"{where}: the French text of {english!r} is its English text")
    by_french = {}
    for english, french, where in pairs:
        if where.startswith(XML_TEXTS + ":"):
            by_french.setdefault(french, set()).add(english)
    for french, english in sorted(by_french.items()):
        if len(english) > 1 and english not in SYNONYMS:
            faults.append(f"{XML_TEXTS}: {french!r} stands for {', '.join(repr(e) for e in sorted(english))}")
    return faults

CIP_TEXTS = kept_patterns(KEPT_SOURCES)
SERVICE_NAMES = kept_patterns(WHOLE_SOURCES, whole=True)

# Texts that stay as they are: product, protocol and maker names, the keyboard panes' codes.
KEPT = ["E2E Unknown Adapter", "Forward Open", "EtherNet/IP", "TCP/IP", "Ethernet II", "Ethernet", "DHCP", "BOOTP", "SNMP", "EDS", "CIP", "RPI",
        "MAC", "Tarvic", "Dravo", "Brisant", "Corvel", "Plain", "Rack", "E2E", "PLC",
        # What the run's devices report of themselves (the plain adapter's host and domain names), and a
        # progress bar's template text, which it never draws.
        "lab.example", "plain", "Progress1",
        # The comment the user gave a module in the connection phase; the header CIP names Run/Idle.
        "Left bank", "Run/Idle",
        # The names the items phase gave the plain adapter's items, which its item lists show.
        "Start", "Limit1", "Limit2", "Limit3", "Limit_High", "Motor_Speed",
        # The SNMP communities configure gave the module.
        "e2e_set", "e2e_get", "e2e_trap"]

DATE = re.compile(r"\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +\d+ [\d:]+ \d{4}\b")
# The listing's header date, by its English names in every language ("Tuesday, December 15, 2026 At 17:12").
LONG_DATE = re.compile(r"\b[A-Z][a-z]+day, [A-Z][a-z]+ \d+, \d{4} At \d+:\d+")
DEVICE_LABEL = re.compile(r"^\[\d+\][\d. ]+?\s{3}\S+\s\s")
PATH = re.compile(r"(?<![\w.])/[^\s'\"]+")
WORD = re.compile(r"[A-Za-zÀ-ÿ][A-Za-zÀ-ÿ'-]*")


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


@functools.lru_cache(maxsize=None)
def name_pattern(name):
    # A kept name is taken out where it stands as words: a unit "ms" of a description is no part of
    # the French "noms".
    return re.compile(r"(?<![A-Za-zÀ-ÿ])" + re.escape(name) + r"(?![A-Za-zÀ-ÿ])")


ELLIPSIS = "\u2026"
# The pieces of words a text shortened with "…" keeps on each side of it are no words.
CUT_WORD = re.compile(r"[A-Za-zÀ-ÿ'-]*" + ELLIPSIS + r"[A-Za-zÀ-ÿ'-]*")


def unshortened(text, kept):
    """A text a list shortened with "…" read as the kept name it is the start and end of, if any; else
    without the part of a kept name the "…" cut (a sentence ending in a device's name), nor the pieces of
    words beside it."""
    start, end = text.split(ELLIPSIS, 1)
    for name in kept:
        if len(start) + len(end) < len(name) and name.startswith(start) and name.endswith(end):
            return name
    for name in kept:
        for k in range(len(name) - 1, 3, -1):
            if start.endswith(name[:k]) and (len(start) == k or not start[-k - 1].isalnum()):
                start = start[:-k]
                break
        for k in range(len(name) - 1, 3, -1):
            if end.startswith(name[-k:]) and (len(end) == k or not end[k].isalnum()):
                end = end[k:]
                break
    return CUT_WORD.sub(" ", start + ELLIPSIS + end)


def english_words(text, kept, patterns=(), menu=False):
    if ELLIPSIS in text:
        text = unshortened(text, kept)
    text = DATE.sub(" ", text.replace("&", ""))
    # A folder or file the run made: its random part may spell a word ("/tmp/tarvic-e2e.a2V6up").
    text = PATH.sub(" ", text)
    text = LONG_DATE.sub(" ", text)

    # The name the user gave a device, in its tree label "[005]   10. 78.  0. 15   Size  E2E Size Adapter".
    text = DEVICE_LABEL.sub(" ", text)
    for name in kept:
        if name in text:
            text = name_pattern(name).sub(" ", text)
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
    faults = table_faults(french_pairs())
    for fault in faults:
        print(f"check_french: French table {fault}")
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
    print(f"check_french: {count} texts read, {len(seen)} different, {len(found)} English, "
          f"{len(faults)} faults of the French tables")
    return 1 if found or faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
