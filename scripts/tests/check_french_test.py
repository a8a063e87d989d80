#!/usr/bin/env python3
"""The French interface's check over a step log: which texts it takes for English, and which it keeps."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "e2e", "phases", "french", "check_french.py")
DEVICES = os.path.join(HERE, "..", "e2e", "devices")

# (logged line, the English word reported or None)
CASES = [
    ('texts "Fichier EDS"', None),
    ('texts "Device Library"', "Library"),                          # a tab left in English
    ('texts "&Cancel"', "Cancel"),                                  # a mnemonic does not hide it
    ('texts "Behaviour at Stop"', "Behaviour"),                     # a row name
    ('menustate bar "Fichier > Save" enabled', "Save"),            # a menu command
    ('texts "[001]   10. 78.  0. 12   Plain  Tarvic Test Adapter"', None),  # a device name of the EDS files
    ('texts "Description : plain adapter with one exclusive-owner connection"', None),
    ('texts "Tue Dec 15 12:07:48 2026   "', None),                  # a date
    ('texts "Module Dravo: Auto - IN %MW0 - OUT %MW0"', None),      # codes in capitals
    ('texts "Expiration du Forward Open (E/S)"', None),             # the protocol's service name
    ('texts "Adresse IP"', None),
    ('texts "[005]   10. 78.  0. 15   Size  E2E Size Adapter"', None),  # the name the user gave
]


def run(lines):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "steps.log")
        with open(log, "w", encoding="utf-8") as f:
            f.write("    0.100  line 3: shot 01-main  ok (0.000 s)\n")
            for line in lines:
                f.write("    0.200  " + line + "\n")
        return subprocess.run([sys.executable, SCRIPT, log, DEVICES], capture_output=True, text=True)


class CheckFrenchTest(unittest.TestCase):
    def test_cases(self):
        for line, word in CASES:
            with self.subTest(line=line):
                result = run([line])
                if word is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn("01-main: English text", result.stdout)
                    self.assertIn(word, result.stdout)

    def test_empty_log_fails(self):
        self.assertEqual(run([]).returncode, 2)


if __name__ == "__main__":
    unittest.main()
