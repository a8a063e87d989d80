#!/usr/bin/env python3
"""The end-to-end run's check of a start's messages: expected lines with their levels must come, other
Errors and Warnings fail, and so does a start without a message log."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "e2e", "shared", "check_messages.py")

LOG = "2\tConfiguration saved.\n0\tThe item X cannot be inserted.\n1\tThe item Y is deleted.\n"

# (message log or None, expected lines, what the check prints, or None when it passes)
CASES = [
    (LOG, ["Error: ^The item X", "Warning: ^The item Y", "Information: ^Configuration saved\\.$"], None),
    (LOG, ["Warning: ^The item X", "Warning: ^The item Y"], "the expected Warning line /^The item X/ came as Error"),
    (LOG, ["Error: ^The item X", "Warning: ^The item Y", "Error: ^Gone"], "the expected Error line /^Gone/ is not there"),
    (LOG, ["Error: ^The item X"], "an unexpected Warning line: The item Y is deleted."),
    (LOG, ["Error: ^The item X", "Information: ^The item Y"], "an unexpected Warning line: The item Y"),
    (LOG, ["^The item X", "Warning: ^The item Y"], "an expected line without its level"),
    (None, [], "the start left no message log"),
    ("", [], None),
]


class CheckMessagesTest(unittest.TestCase):
    def test_cases(self):
        for log, expected, message in CASES:
            with self.subTest(log=log, expected=expected), tempfile.TemporaryDirectory() as folder:
                if log is not None:
                    with open(os.path.join(folder, "messages.log"), "w") as f:
                        f.write(log)
                result = subprocess.run([sys.executable, SCRIPT, folder] + expected, capture_output=True, text=True)
                if message is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(message, result.stdout)


if __name__ == "__main__":
    unittest.main()
