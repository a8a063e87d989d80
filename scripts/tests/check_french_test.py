#!/usr/bin/env python3
"""The French interface's check over a step log: which texts it takes for English, and which it keeps."""
import contextlib
import io
import os
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "e2e", "phases", "french", "check_french.py")
DEVICES = os.path.join(HERE, "..", "e2e", "devices")
# The readers the checkers share, as the end-to-end run gives them.
SHARED = os.path.join(HERE, "..", "e2e", "shared")
# The checker is imported once: each start would read every source again for its tables.
sys.path[:0] = [os.path.dirname(SCRIPT), SHARED]
import check_french  # noqa: E402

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
    ('texts "Dossier : /tmp/tarvic-e2e.a2V6up/french-eds"', None),  # a path the run made, by chance a word
    ('texts "[005]   10. 78.  0. 15   Size  E2E Size Adapter"', None),  # the name the user gave
    ('texts "Statut CIP : 0x14.Attribute not supported"', None),    # the standard's description of a status
    ('texts "Statut. Description générale : Non connecté (CIP). Forward Open response contains an error."',
     "response"),                                                   # a text of the page's own French table
    ('texts "Continue (500ms)"', "Continue"),                       # a window layer's translation table
    ('texts "Get_Attributes_Single"', None),                         # a CIP service in the request's list
    ('texts "Setting Name"', "Setting"),                            # a description's text (xml-texts.txt)
    ('texts "Racine des noms d\'items :"', None),                   # a description's unit "ms" inside a word
    ('texts "Channel 1 inp\u2026constant"', None),                  # a device's name shortened by its list
    ('texts "Param\u00e8tres de conf\u2026"', None),                 # a French text shortened: "conf" is no word
    ('texts "Behaviour at St\u2026"', "Behaviour"),                  # an English text shortened
    # A sentence or a label whose device name the list cut.
    ('texts "Fichier EDS introuvable dans la base pour l\'\u00e9quipement E2E Unknown Adapt\u2026"', None),
    ('texts "[00]  E2E Modular Ad\u2026"', None),
    ('texts "Connection of the E2E Modular Ad\u2026"', "Connection"),
]

# (listing line, the English word reported or None)
LISTING = [
    ("  >> General :", "General"),
    ("     Network Output Size    =   4   Bytes", None),                # the listing's own fixed words
    ("| DATE    = Tuesday, December 15, 2026 At 17:12", None),
    ("  >> Réseau :", None),
]


def run(lines, listing=None):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "steps.log")
        with open(log, "w", encoding="utf-8") as f:
            f.write("    0.100  line 3: shot 01-main  ok (0.000 s)\n")
            for line in lines:
                f.write("    0.200  " + line + "\n")
        options = []
        if listing is not None:
            options = ["--listing", os.path.join(folder, "protocol configuration.lst")]
            with open(options[1], "w", encoding="utf-8", newline="") as f:
                f.write("\r\n".join(listing) + "\r\n")
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            code = check_french.main([SCRIPT] + options + [log, DEVICES])
        return types.SimpleNamespace(returncode=code, stdout=out.getvalue(), stderr=err.getvalue())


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

    def test_listing(self):
        for line, word in LISTING:
            with self.subTest(line=line):
                result = run(['texts "Adresse IP"'], [line])
                if word is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn("listing: English text", result.stdout)
                    self.assertIn(word, result.stdout)
        self.assertEqual(run(['texts "Adresse IP"'], ["", "-----"]).returncode, 2)

    def test_french_tables(self):
        # (English, French, a fault expected): an English text left in a French table fails even when
        # its words are in other French texts; texts that read the same in French and codes do not.
        cases = [
            ("Security", "Security", True),
            ("&Receive", "&Receive", True),
            ("Behaviour at Stop", "Behaviour at Stop", True),
            ("Ping", "Ping", False),
            ("Dia&gnostic", "Dia&gnostic", False),
            ("TCP/IP", "TCP/IP", False),
            ("%d.%d", "%d.%d", False),
            ("Security", "Sécurité", False),
        ]
        for english, french, fault in cases:
            with self.subTest(english=english):
                faults = check_french.table_faults([(english, french, "table.cpp IDS_X")])
                self.assertEqual(bool(faults), fault, faults)
        texts = check_french.XML_TEXTS + ":1"
        self.assertTrue(check_french.table_faults([("Owned", "Réservé", texts), ("Reserved", "Réservé", texts)]))
        self.assertFalse(check_french.table_faults([("Vendor", "Constructeur", texts),
                                                    ("Manufacturer", "Constructeur", texts)]))
        # The shipped tables have none.
        self.assertEqual(check_french.table_faults(check_french.french_pairs()), [])

    def test_empty_log_fails(self):
        self.assertEqual(run([]).returncode, 2)


if __name__ == "__main__":
    unittest.main()
