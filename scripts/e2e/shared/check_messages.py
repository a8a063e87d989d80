"""The message view of one start of the program, as the test build keeps it (the file TARVIC_MESSAGE_LOG
names: one message a line, its level, a tab and its text; 0 an error, 1 a warning). A start that saved
(it wrote the save's last message) must show no Error or Warning line that its phase does not expect:
each such line has to match one of the expected patterns (Python regular expressions, searched in the
text). A start that did not save is not looked at.

Usage: check_messages.py PLAY_FOLDER [EXPECTED_PATTERN...]   (the folder holds messages.log)"""
import pathlib
import re
import sys

LEVELS = {"0": "Error", "1": "Warning"}
# The save's last message, in English or French: saved, saved with errors, or not saved.
SAVE_REPORT = re.compile(r"^(Configuration saved|Configuration enregistrée|An error occurs during saving"
                         r"|Une erreur est survenue pendant l'enregistrement)")


def messages(folder):
    """(level, text) of every message of the start, in order; None without a message log."""
    path = pathlib.Path(folder) / "messages.log"
    if not path.is_file():
        return None
    found = []
    for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
        level, _, text = line.partition("\t")
        found.append((level, text))
    return found


def unexpected(lines, patterns):
    """The Error and Warning lines no pattern matches, as (level word, text)."""
    return [(LEVELS[level], text) for level, text in lines
            if level in LEVELS and not any(re.search(p, text) for p in patterns)]


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    folder = pathlib.Path(argv[1])
    lines = messages(folder)
    # No message at all: nothing was saved either.
    if lines is None or not any(SAVE_REPORT.search(text) for _, text in lines):
        return 0
    found = unexpected(lines, argv[2:])
    for level, text in found:
        print("messages: %s: a save and an unexpected %s line: %s" % (folder.name, level, text))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
