#!/usr/bin/env python3
"""The end-to-end run's check that a device's parameter rows read differently: names shortened alike
(cut where only their end differs, or around a number whose digits another number ends with) fail, and
so do names shortened inside a number; names shortened apart, whole names and the group titles pass, in
the file's Windows-1252 as in UTF-8; a list not read fails, and so does a list measured with shortened
cells whose texts read none shortened."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "e2e", "shared", "check_names.py")
EDS = os.path.join(HERE, "..", "e2e", "devices", "analog", "E2EAnalogAdapter.eds")

APART = ['"Channel %d inp\u2026constant"' % n for n in range(1, 9)] + ['"Channel %d mea\u2026range"' % n for n in range(1, 9)]

# The outputs' fallback values as the list should draw them: each start goes on to the output's whole
# number, its end is the word that differs.
FALLBACKS_APART = ['"Output %s\u2026%s"' % (n, end) for n in ("3", "4", "13") for end in ("idle", "faulted")] + \
    ['"Sortie analogique %s\u2026 %s"' % (n, end) for n in ("2", "12") for end in ("repli", "d\u00e9faut")]

# (the texts read after screenshot "list", each a logged text; the screenshots the check names; what it
# prints, or None when it passes)
CASES = [
    (APART + ['"Ch\u2026ls"', '"Station name"', '"Full scale"', '"Thermocouple type K (-200 to 1372 degC)"'],
     ["list"], None),
    (['"Channel 3 measuring range"', '"Channel 3 input filter time constant"'], ["list"], None),
    (['"Cha\u2026ant"', '"Cha\u2026nge"', '"Ch\u2026ls"'], ["list"],
     "list: 'Cha\u2026ant' reads as 8 names: 'Channel 1 input filter time constant'"),
    (['"Cha\u2026nge"'], ["list"], "list: 'Cha\u2026nge' reads as 8 names"),
    # A name cut at its end that reads as a parameter and a group title.
    (['"Sta\u2026"', '"Channel 1 measuring range"'], ["list"], "list: 'Sta\u2026' reads as 2 names: 'Station name', 'Station'"),
    (['"Connection Information"'], ["list"], "list: none of the device's names was read"),
    (APART, ["list", "after-edit"], "after-edit: no texts were read after this screenshot"),
    (APART + FALLBACKS_APART + ['"Output fallback values"', '"Sorties analogiques"'], ["list"], None),
    # Cut where the names differ only at their end, as today's list draws them.
    (FALLBACKS_APART[2:] + ['"Output 3 fallback value\u2026"'], ["list"],
     "list: 'Output 3 fallback value\u2026' reads as 2 names: 'Output 3 fallback value when the connection is idle', "
     "'Output 3 fallback value when the connection is faulted'"),
    (['"Sortie analogique 12 consigne\u2026"'], ["list"], "list: 'Sortie analogique 12 consigne\u2026' reads as 2 names"),
    # An end that another number's end holds: 3 and 13, 2 and 12.
    (['"Out\u20263 fallback value when the connection is idle"'], ["list"],
     "'Out\u20263 fallback value when the connection is idle' reads as 2 names: "
     "'Output 3 fallback value when the connection is idle', 'Output 13 fallback value when the connection is idle'"),
    (['"Sortie\u20262 consigne de d\u00e9faut"'], ["list"],
     "'Sortie\u20262 consigne de d\u00e9faut' reads as 2 names: 'Sortie analogique 2 consigne de d\u00e9faut', "
     "'Sortie analogique 12 consigne de d\u00e9faut'"),
    # A start that ends inside the word the others share.
    (['"Output 4 fall\u2026"'], ["list"], "list: 'Output 4 fall\u2026' reads as 2 names"),
]

# A name shortened inside a number reads as another number's name, though no other name of the device
# reads so: (the text, what the check prints, or None when it passes).
NUMBER_CASES = [
    ("Sortie analogique 1\u2026 d\u00e9faut",
     "'Sortie analogique 1\u2026 d\u00e9faut' stops inside a number of 'Sortie analogique 12 consigne de d\u00e9faut'"),
    ("Output 1\u2026 idle", "'Output 1\u2026 idle' stops inside a number of 'Output 13 fallback value when the connection is idle'"),
    ("Output 1\u2026faulted",
     "'Output 1\u2026faulted' stops inside a number of 'Output 13 fallback value when the connection is faulted'"),
    # The end side: beginning at the 3 of 13 (it reads as output 3's too).
    ("Output\u20263 fallback value when the connection is idle",
     "'Output\u20263 fallback value when the connection is idle' begins inside a number of "
     "'Output 13 fallback value when the connection is idle'"),
    ("Sortie analogique 12\u2026 d\u00e9faut", None),
    ("Sortie\u202612 consigne de d\u00e9faut", None),
    ("Output 13 fallback value\u2026faulted", None),
    # A digit that begins the end right after a letter is no number cut.
    ("HighSpeedCounterPresetValue\u20262", None),
]

# The four thresholds that share a 40-character start and a 24-character end: (the text, what the check
# prints, or None when it reads as one of them only).
THRESHOLD = "Configurable process value threshold of %s at the end of the cycle"
THRESHOLD_CASES = [
    ("Configurable process value threshold of\u2026",
     "'Configurable process value threshold of\u2026' reads as 4 names: " +
     ", ".join(repr(THRESHOLD % which) for which in ("pump A", "pump B", "valve A", "valve AB"))),
    ("Co\u2026 A at the end of the cycle",
     "'Co\u2026 A at the end of the cycle' reads as 2 names: %r, %r" % (THRESHOLD % "pump A",
                                                                                 THRESHOLD % "valve A")),
    ("Configur\u2026B at the end of the cycle",
     "reads as 2 names: %r, %r" % (THRESHOLD % "pump B", THRESHOLD % "valve AB")),
    ("Co\u2026 pump A at the end of the cycle", None),
    ("Co\u2026 valve A at the end of the cycle", None),
    ("Configur\u2026 B at the end of the cycle", None),
    ("Configur\u2026 AB at the end of the cycle", None),
]


# A "whole" step's lines: a name and a number drawn shortened, and a cell the list's edge cuts (not drawn
# shortened).
MEASURED_NAME = ('    0.350  tipped "\\"E2E Analog Input Adapter\\", QTreeWidget #13605: \\"Channel 1 input filter '
                 'time constant\\" needs 260 px, has 120 (wide (cell)), row 1, column 0"')
MEASURED_NUMBER = ('    0.350  cut "\\"E2E Analog Input Adapter\\", QTreeWidget #13605: \\"27648.5\\" needs 60 px, '
                   'has 20 (wide (number cell)), row 19, column 1"')
MEASURED_EDGE = ('    0.350  cut "\\"E2E Analog Input Adapter\\", QTreeWidget #13605: \\"millisecond\\" needs 80 px, '
                 'has 2 (past the list\'s edge (cell)), row 1, column 2"')

# (texts read, "whole" lines after them, the screenshots named, what it prints or None when it passes)
MEASURED_CASES = [
    (APART, [MEASURED_NAME], ["list"], None),
    (['"Channel 3 measuring range"', '"Channel 3 input filter time constant"'], [MEASURED_EDGE], ["list"], None),
    (['"Channel 3 measuring range"', '"Channel 3 input filter time constant"'], [MEASURED_NAME, MEASURED_NUMBER],
     ["list"], "list: 2 cells were measured shortened, but no text read there is shortened"),
    (['"Channel 3 measuring range"'], [MEASURED_NUMBER], ["list"],
     "list: 1 cells were measured shortened, but no text read there is shortened"),
]


def run(texts, shots, measured=(), eds=EDS):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "steps.log")
        with open(log, "w", encoding="utf-8") as f:
            f.write("    0.100  line 3: shot list  ok (0.000 s)\n")
            for text in texts:
                f.write("    0.200  texts " + text + "\n")
            f.write("    0.300  line 4: texts  ok (0.000 s)\n")
            for line in measured:
                f.write(line + "\n")
            f.write("    0.400  line 5: whole  ok (0.000 s)\n")
            # Texts of a screenshot the check does not name are not read.
            f.write("    0.400  line 5: shot other  ok (0.000 s)\n")
            f.write("    0.500  texts \"Cha\u2026ant\"\n")
            f.write("    0.600  line 6: texts  ok (0.000 s)\n")
        return subprocess.run([sys.executable, SCRIPT, log, eds] + shots, capture_output=True, text=True)


class CheckNamesTest(unittest.TestCase):
    def test_cases(self):
        for texts, shots, message in CASES:
            with self.subTest(texts=texts[:3], shots=shots):
                result = run(texts, shots)
                if message is None:
                    self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                else:
                    self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                    self.assertIn(message, result.stdout)

    def test_single_texts(self):
        for text, message in NUMBER_CASES + THRESHOLD_CASES:
            with self.subTest(text=text):
                result = run(['"%s"' % text], ["list"])
                if message is None:
                    self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                else:
                    self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                    self.assertIn(message, result.stdout)

    def test_shortened_cells_measured(self):
        for texts, measured, shots, message in MEASURED_CASES:
            with self.subTest(texts=texts[:2], measured=len(measured)):
                result = run(texts, shots, measured)
                if message is None:
                    self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                else:
                    self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                    self.assertIn(message, result.stdout)

    def test_names_in_either_encoding(self):
        # The device's French names are Windows-1252 in its file; the same file in UTF-8 reads the same.
        with open(EDS, "rb") as f:
            raw = f.read()
        self.assertIn(b"d\xe9faut", raw)
        with tempfile.TemporaryDirectory() as folder:
            utf8 = os.path.join(folder, "utf8.eds")
            with open(utf8, "w", encoding="utf-8") as f:
                f.write(raw.decode("cp1252"))
            for eds in (EDS, utf8):
                with self.subTest(eds=os.path.basename(eds)):
                    result = run(['"Sortie analogique 2\u2026 d\u00e9faut"'], ["list"], eds=eds)
                    self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                    result = run(['"Sortie analogique 2 consigne de\u2026"'], ["list"], eds=eds)
                    self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                    self.assertIn("reads as 2 names: 'Sortie analogique 2 consigne de repli', "
                                  "'Sortie analogique 2 consigne de d\u00e9faut'", result.stdout)

    def test_an_eds_without_names(self):
        with tempfile.TemporaryDirectory() as folder:
            eds = os.path.join(folder, "empty.eds")
            with open(eds, "w", encoding="latin-1") as f:
                f.write("[Device]\n        ProdName = \"x\";\n")
            result = subprocess.run([sys.executable, SCRIPT, os.devnull, eds, "list"], capture_output=True, text=True)
            self.assertEqual(2, result.returncode, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
