#!/usr/bin/env python3
"""Reads the step log of the French tour and fails on every English text a window showed.

usage: check_french.py STEPS.LOG EDS-FOLDER...

The tour logs, after each window it opens, every text the open windows show ("texts" steps, one
"texts" line a text) and the commands of each menu it opens ("menustate" lines). A text is English
when one of its words is an English word of the interface (the list below) once what stays as it is
was taken out of it: the names the device descriptions give (every quoted text of the EDS files of
the folders named), the names the run gave its devices, product and protocol names, dates and
addresses (and the names the user gave the devices of the channel). Each English text is printed once with the window (the screenshot) that showed it first.
Exit 0 when none was found, 1 otherwise, 2 when the log holds no text at all.
"""
import glob
import os
import re
import sys

# Words of the interface that are English and not French (lower case): a French text never holds one.
ENGLISH = set("""
about above add added adding address addresses advanced after all allow apply
are ask at available back behaviour below browse by cancel catalog change channel channels chassis
check clear close collapse comment complete completed configured connect connected connection
connections copy create created current cut default delete deleted details device devices
disabled display do down download duplicates edit enabled error errors event exchange exit expand
explicit extended fault file files filter find finish for forward frame from full gateway general
generic go half have help hide host identity in input insert is item items last level library list load
loaded manager manufacturer mask minor major modify
name names network new next no not number of offline offset on online open or other output
owned packets parameter parameters paste per please preferences preview print product properties
read ready recoverable rename replace revision revisions run save scan second seconds select
selected serial set settings show size slot sort speed state static status stop subnet tell the time
timeout time-out to tools unit unknown unrecoverable update use value values vendor view wait
warning when with write yes you your
""".replace("?", "").split())

# Texts that stay as they are: product, protocol and maker names, the keyboard panes' codes.
KEPT = ["E2E Unknown Adapter", "Forward Open", "EtherNet/IP", "TCP/IP", "Ethernet II", "Ethernet", "DHCP", "BOOTP", "SNMP", "EDS", "CIP", "RPI",
        "MAC", "Tarvic", "Dravo", "Brisant", "Corvel", "Plain", "Rack", "E2E", "PLC",
        # The opening mode is the host exchange's own word.
        "Mode d'ouverture : Open."]

DATE = re.compile(r"\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +\d+ [\d:]+ \d{4}\b")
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


def english_words(text, kept):
    text = DATE.sub(" ", text.replace("&", ""))
    # The name the user gave a device, in its tree label "[005]   10. 78.  0. 15   Size  E2E Size Adapter".
    text = DEVICE_LABEL.sub(" ", text)
    for name in kept:
        text = text.replace(name, " ")
    # A word in capitals is a code (IN, OUT, a key), not a word of the language.
    return [w for w in WORD.findall(text) if not (len(w) > 1 and w.isupper()) and w.lower().strip("'-") in ENGLISH]


def main(argv):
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
            if m:
                candidates = [unescape(m.group(1))]
            else:
                m = menu.match(line)
                if m:
                    candidates = [part for part in unescape(m.group(2)).split(" > ")]
            for text in candidates:
                count += 1
                if text in seen:
                    continue
                seen.add(text)
                words = english_words(text, kept)
                if words:
                    found.append((window, text, words))
    if count == 0:
        print("check_french: the log holds no text", file=sys.stderr)
        return 2
    for window, text, words in found:
        print(f"check_french: {window}: English text {text!r} ({', '.join(words)})")
    print(f"check_french: {count} texts read, {len(seen)} different, {len(found)} English")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
