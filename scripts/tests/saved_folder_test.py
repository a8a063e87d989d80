#!/usr/bin/env python3
"""The end-to-end comparison of a configuration's folder before and after a save (shared/savedfolder.py)
on folders made here: a difference in a named field passes, the same field gone or a difference
anywhere else fails naming the file, as does a file added or removed, a log changed before its end, or
a text of the user's language outside a save in another language."""
import os
import pathlib
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "shared"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import savedfolder  # noqa: E402
from saved_readers_test import XSY, item_files  # noqa: E402

ITEM_LISTING = ("+----+\r\n| DATE    = Wed Dec 16 05:40:19 2026\r\n| VERSION = 1.0 SERVICE PACK = 0\r\n"
                "\r\n    <ITEM NAME = Same0 >\r\n      DATA TYPE       = Input Bit\r\n")


class SavedFolderTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.before = pathlib.Path(scratch.name) / "before"
        self.after = pathlib.Path(scratch.name) / "after"
        (self.before / "EDS").mkdir(parents=True)
        bins, definitions = item_files()
        xsy = XSY.format(high=15, word="WORD").replace("<DDTSource ", '<DDTSource dateTime="dt#2026-12-16-05:40:19" ')
        files = {"CNFMAST.001": b"\x01\x02", "Dravo.XSY": xsy.encode(), "ConfTag1_0.Bin": bins,
                 "ConfTag1_0.Def": definitions, "item configuration.lst": ITEM_LISTING.encode("latin-1"),
                 "Tarvic.log": b"start\n", "DescCnf.ini": b"[DESCCNF]\r\nCreate=16.12.2026\r\nModif=16.12.2026\r\n",
                 "EDS/Plain.eds": b"[File]\r\n"}
        for name, data in files.items():
            (self.before / name).write_bytes(data)
        savedfolder.keep(self.before, self.after)

    def edit(self, name, old, new):
        path = self.after / name
        data = path.read_bytes()
        self.assertIn(old, data)
        path.write_bytes(data.replace(old, new))

    def failures(self, language=False):
        return savedfolder.compare(self.before, self.after, language)[0]

    def test_the_named_fields_may_differ(self):
        self.assertEqual(self.failures(), [])
        self.edit("Dravo.XSY", b"dt#2026-12-16-05:40:19", b"dt#2026-12-17-00:00:01")
        self.edit("item configuration.lst", b"05:40:19", b"05:41:00")
        self.edit("DescCnf.ini", b"Modif=16.12.2026", b"Modif=17.12.2026")
        (self.after / "Tarvic.log").write_bytes(b"start\nsaved\n")
        self.assertEqual(self.failures(), [])

    def test_any_other_difference_is_named(self):
        cases = [("Dravo.XSY", b'typeName="WORD"', b'typeName="BYTE"', "Dravo.XSY differs outside the dateTime"),
                 ("Dravo.XSY", b'dateTime="dt#', b'dateTime="', "Dravo.XSY: no "),
                 ("item configuration.lst", b"Same0", b"Same1", "item configuration.lst differs outside"),
                 ("DescCnf.ini", b"Create=16", b"Create=17", "DescCnf.ini differs outside the value of Modif"),
                 ("EDS/Plain.eds", b"File", b"Fila", "EDS/Plain.eds differs: first difference at byte 4"),
                 ("Tarvic.log", b"start", b"Start", "Tarvic.log: its lines written before were changed"),
                 ("ConfTag1_0.Bin", b"Limit", b"Limiu", "ConfTag1_0.Bin differs")]
        for name, old, new, expected in cases:
            with self.subTest(name=name, change=new):
                savedfolder.keep(self.before, self.after)
                self.edit(name, old, new)
                failures = self.failures()
                self.assertEqual(len(failures), 1, failures)
                self.assertIn(expected, failures[0])

    def test_files_added_or_removed_are_named(self):
        (self.after / "EDS" / "Plain.eds").unlink()
        (self.after / "Extra.lst").write_bytes(b"")
        self.assertEqual(sorted(self.failures()), ["EDS/Plain.eds: removed by the save", "Extra.lst: added by the save"])

    def test_texts_of_the_language_only_in_a_save_in_another_language(self):
        self.edit("item configuration.lst", b"Input Bit", b"Bit d'entr\xe9e")
        self.assertEqual(len(self.failures()), 1)
        self.assertEqual(self.failures(language=True), [])

    def test_items_of_one_type(self):
        self.assertEqual(savedfolder.same_type_items(self.before), 1)
        shutil.rmtree(self.after)
        self.after.mkdir()
        self.assertEqual(savedfolder.same_type_items(self.after), 0)


if __name__ == "__main__":
    unittest.main()
