#!/usr/bin/env python3
"""The end-to-end run's check that a device's parameter rows read differently: names shortened alike
fail, names shortened apart, whole names and the group titles pass, a list not read fails, and so does a
list measured with shortened cells whose texts read none shortened."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "e2e", "shared", "check_names.py")
EDS = os.path.join(HERE, "..", "e2e", "devices", "analog", "E2EAnalogAdapter.eds")

APART = ['"Channel %d inp\u2026constant"' % n for n in range(1, 9)] + ['"Channel %d mea\u2026range"' % n for n in range(1, 9)]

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


def run(texts, shots, measured=()):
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
        return subprocess.run([sys.executable, SCRIPT, log, EDS] + shots, capture_output=True, text=True)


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

    def test_shortened_cells_measured(self):
        for texts, measured, shots, message in MEASURED_CASES:
            with self.subTest(texts=texts[:2], measured=len(measured)):
                result = run(texts, shots, measured)
                if message is None:
                    self.assertEqual(0, result.returncode, result.stdout + result.stderr)
                else:
                    self.assertEqual(1, result.returncode, result.stdout + result.stderr)
                    self.assertIn(message, result.stdout)

    def test_an_eds_without_names(self):
        with tempfile.TemporaryDirectory() as folder:
            eds = os.path.join(folder, "empty.eds")
            with open(eds, "w", encoding="latin-1") as f:
                f.write("[Device]\n        ProdName = \"x\";\n")
            result = subprocess.run([sys.executable, SCRIPT, os.devnull, eds, "list"], capture_output=True, text=True)
            self.assertEqual(2, result.returncode, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
