"""The message view of one start of the program, as the test build keeps it (the file TARVIC_MESSAGE_LOG
names: one message a line, its level, a tab and its text; 0 an error, 1 a warning, 2 an information).
A start must leave that log (every start says at least that its configuration loaded); each expected
line must be there at its level; and an Error or Warning line no expected line matches fails the start.

An expected line is "LEVEL: PATTERN", LEVEL one of Error, Warning, Information and PATTERN a Python
regular expression searched in the text ("Error: ^Your configuration contains currently \\d+ connections").

Usage: check_messages.py PLAY_FOLDER [EXPECTED_LINE...]   (the folder holds messages.log)"""
import pathlib
import re
import sys

LEVELS = {"0": "Error", "1": "Warning", "2": "Information"}
EXPECTED = re.compile(r"^(Error|Warning|Information): (.+)$")


def messages(folder):
    """(level word, text) of every message of the start, in order; None without a message log."""
    path = pathlib.Path(folder) / "messages.log"
    if not path.is_file():
        return None
    found = []
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        level, _, text = line.partition("\t")
        found.append((LEVELS.get(level, "level " + level), text))
    return found


def parse(expected):
    """(level word, pattern) of each expected line; a line without its level is refused."""
    parsed = []
    for line in expected:
        match = EXPECTED.match(line)
        if match is None:
            raise ValueError("an expected line without its level (Error:, Warning: or Information:): " + line)
        parsed.append((match.group(1), match.group(2)))
    return parsed


def problems(lines, expected):
    """What is wrong with a start's messages: each expected line missing (and the level it came at, if
    any), then each Error or Warning line no expected line matches."""
    found = []
    for level, pattern in expected:
        if any(lv == level and re.search(pattern, text) for lv, text in lines):
            continue
        other = sorted({lv for lv, text in lines if re.search(pattern, text)})
        found.append("the expected %s line /%s/ %s" % (level, pattern,
                     "came as %s" % " and ".join(other) if other else "is not there"))
    for level, text in lines:
        if level in ("Error", "Warning") and not any(lv == level and re.search(p, text) for lv, p in expected):
            found.append("an unexpected %s line: %s" % (level, text))
    return found


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    folder = pathlib.Path(argv[1])
    try:
        expected = parse(argv[2:])
    except ValueError as e:
        print("messages: %s: %s" % (folder.name, e))
        return 1
    lines = messages(folder)
    if lines is None:
        print("messages: %s: the start left no message log (messages.log)" % folder.name)
        return 1
    found = problems(lines, expected)
    for problem in found:
        print("messages: %s: %s" % (folder.name, problem))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
