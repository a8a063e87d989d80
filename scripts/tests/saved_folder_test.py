#!/usr/bin/env python3
"""The end-to-end comparison of a configuration's folder before and after a save (shared/savedfolder.py)
on folders made here: a difference in a named field passes, the same field gone or a difference
anywhere else fails naming the file, as does a file added or removed, a log changed before its end, or
a text of the user's language outside a save in another language."""
import os
import pathlib
import shutil
import struct
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "shared"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import paramtree  # noqa: E402
import savedfolder  # noqa: E402
from saved_readers_test import XSY, item_files  # noqa: E402

ITEM_LISTING = ("+----+\r\n| DATE    = Wed Dec 16 05:40:19 2026\r\n| VERSION = 1.0 SERVICE PACK = 0\r\n"
                "\r\n    <ITEM NAME = Same0 >\r\n      DATA TYPE       = Input Bit\r\n")


ENGLISH = {"root": "EtherNet/IP Configuration", "name": "Request Time-out", "help": "Closed after 10 requests.",
           "unit": "10 ms", "labels": ("No", "Yes"), "timeout": 250, "kind": 0x13, "key": "GEN_TIME_OUT_REQ",
           "value": "Channel", "extra": False, "version": 1, "listing_key": "LST_PARAM",
           "listing": "       No Group Specified               = \r\n       Input Size = 0 bytes\r\n"}
FRENCH = dict(ENGLISH, root="Configuration EtherNet/IP", name="Expiration des requêtes",
              help="Fermée après 10 requêtes.", unit="10 ms", labels=("Non", "Oui"),
              listing="       Aucun groupe spécifié            = \r\n       Taille d'entrée = 0 octets\r\n")


def channel_tree(texts):
    """A channel tree stream as a save writes it: a root group of one numeric parameter and one text
    parameter, its texts in the string section in the order they are met."""
    strings = []

    def index(text):
        if text not in strings:
            strings.append(text)
        return strings.index(text)

    def text(member, value, kind=paramtree.STRING):
        values = value if isinstance(value, tuple) else (value,)
        return paramtree.Element(index(member), kind, raw=b"".join(struct.pack("<I", index(v)) for v in values))

    def number(member, value, kind=0x13):
        return paramtree.Element(index(member), kind, raw=struct.pack({0x13: "<I", 0x12: "<H"}[kind], value))

    def parameter(kind, fields, members=None):
        children = fields + ([paramtree.Element(index("Param"), paramtree.CHILDREN, children=members)]
                             if members is not None else [])
        return paramtree.Element(index(kind), paramtree.PARAMETER, children=children)

    timeout = parameter("CAppParamNumeric", [
        text("Key", texts["key"]), text("Name", texts["name"]), text("Help", texts["help"]),
        text("Unit", texts["unit"]), text("Comment", texts["labels"], paramtree.TEXTS),
        number("Value", texts["timeout"], texts["kind"])])
    name = parameter("CAppParamString", [text("Key", "GEN_NAME"), text("Name", texts["name"]),
                                         text("Value", texts["value"])])
    # A connection's listing text, made at each save in the user's language.
    listing = parameter("CAppParamValue", [text("Key", texts["listing_key"]), text("Value", texts["listing"])])
    members = [timeout, name, listing] + \
        ([parameter("CAppParamString", [text("Key", "EXTRA")])] if texts["extra"] else [])
    root = parameter("CAppParamGroup", [text("Key", "SYS_ROOT"), text("Name", texts["root"]),
                                        number("Flags", 0)], members)
    header = paramtree.Element(0xFFFF0002, paramtree.SECTION, children=[
        paramtree.Element(0xFFFF0000, 0x13, raw=struct.pack("<I", 0x12345678)),
        paramtree.Element(0xFFFF0001, 0x13, raw=struct.pack("<I", texts["version"]))])
    data = paramtree.Element(paramtree.DATA, paramtree.SECTION, children=[root])
    table = paramtree.Element(paramtree.STRINGS, paramtree.SECTION,
                              raw=b"".join(s.encode("utf-8") + b"\0" for s in strings))
    return bytes(paramtree.serialise([header, data, table], 0, bytearray()))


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

    def test_the_channel_tree_differs_only_in_the_texts_of_the_language(self):
        english = channel_tree(ENGLISH)
        (self.before / "EipIOBin.10").write_bytes(english)
        french = channel_tree(FRENCH)
        self.assertNotEqual(len(english), len(french))
        (self.after / "EipIOBin.10").write_bytes(french)
        self.assertEqual(self.failures(language=True), [])
        # In the same language the file is compared byte for byte.
        self.assertIn("EipIOBin.10 differs: first difference", self.failures()[0])
        cases = [({"timeout": 251}, "SYS_ROOT/GEN_TIME_OUT_REQ/Value: value fa000000 (kind 0x13) became fb000000"),
                 ({"kind": 0x12}, "SYS_ROOT/GEN_TIME_OUT_REQ: element Value (kind 0x13) became Value (kind 0x12)"),
                 ({"key": "GEN_TIME_OUT"}, 'SYS_ROOT/GEN_TIME_OUT_REQ/Key: text "GEN_TIME_OUT_REQ" became "GEN_TIME_OUT"'),
                 ({"value": "Canal"}, 'SYS_ROOT/GEN_NAME/Value: text "Channel" became "Canal"'),
                 ({"unit": "100 ms"}, 'SYS_ROOT/GEN_TIME_OUT_REQ/Unit: text "10 ms" became "100 ms" (a text of the'),
                 ({"labels": ("Non",)}, "SYS_ROOT/GEN_TIME_OUT_REQ/Comment: text"),
                 ({"extra": True}, "SYS_ROOT: 3 children became 4"),
                 ({"listing": FRENCH["listing"].replace("0 octets", "2 octets")},
                  "SYS_ROOT/LST_PARAM/Value: text \"%s\" became" % ENGLISH["listing"]),
                 ({"version": 2}, "the header section differs")]
        for change, expected in cases:
            with self.subTest(change=change):
                (self.after / "EipIOBin.10").write_bytes(channel_tree(dict(FRENCH, **change)))
                failures = self.failures(language=True)
                self.assertEqual(len(failures), 1, failures)
                self.assertIn("EipIOBin.10 differs outside the texts of the language: ", failures[0])
                self.assertIn(expected, failures[0])
        # A tree whose texts of the language are gone is not what is named.
        for path in (self.before, self.after):
            (path / "EipIOBin.10").write_bytes(english.replace(b"Help\0", b"Hint\0"))
        self.assertEqual(self.failures(language=True), ["EipIOBin.10: no member Help (kind 0x800) to set aside"])
        # Only the listing text of a connection is set aside: a value of another key in the language fails,
        # and a tree without a connection's listing text is not the one named.
        for path, texts in ((self.before, ENGLISH), (self.after, FRENCH)):
            (path / "EipIOBin.10").write_bytes(channel_tree(dict(texts, listing_key="LST_OTHER")))
        failures = self.failures(language=True)
        self.assertEqual(len(failures), 1, failures)
        self.assertIn("SYS_ROOT/LST_OTHER/Value: text", failures[0])
        (self.after / "EipIOBin.10").write_bytes(channel_tree(dict(ENGLISH, listing_key="LST_OTHER")))
        self.assertEqual(self.failures(language=True),
                         ["EipIOBin.10: no parameter LST_PARAM with its Value to set aside"])
        (self.before / "EipIOBin.10").write_bytes(english)
        (self.after / "EipIOBin.10").write_bytes(french[:-20])
        self.assertIn("EipIOBin.10: not a readable parameter tree", self.failures(language=True)[0])

    def test_items_of_one_type(self):
        self.assertEqual(savedfolder.same_type_items(self.before), 1)
        shutil.rmtree(self.after)
        self.after.mkdir()
        self.assertEqual(savedfolder.same_type_items(self.after), 0)


if __name__ == "__main__":
    unittest.main()
