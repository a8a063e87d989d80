#!/usr/bin/env python3
"""Checks the conversion of a configuration stored by an older version, with readers of its own.

Usage: check_startup.py CONVERTED ORIGINAL ARTIFACTS AGAIN
CONVERTED is the configuration the start converted (its "configuration.ini" said version 0.9 and its
block files and image were taken away); ORIGINAL the saved E2E configuration it was copied from;
ARTIFACTS and AGAIN the step logs and screenshots of the converting start and of the one after it.
"""
import pathlib
import sys

import check
from check import fail, read_ini


def main():
    converted, original, artifacts, again = (pathlib.Path(a) for a in sys.argv[1:5])
    check.check_steps(artifacts, pathlib.Path(__file__).with_name("startup.e2e"))
    check.check_steps(again, pathlib.Path(__file__).with_name("startup-again.e2e"))
    if "has to be converted" in (again / "steps.log").read_text(encoding="utf-8", errors="replace"):
        fail("the start after the conversion asked for it again")
    settings = read_ini(converted / "configuration.ini")
    # Written again by the conversion, in the running version (the program's 1.0, service pack 0).
    if settings.get(("VERSION", "VERSION")) != "1.0" or settings.get(("VERSION", "SERVICE_PACK")) != "0":
        fail("configuration.ini after the conversion: version %s service pack %s" %
             (settings.get(("VERSION", "VERSION")), settings.get(("VERSION", "SERVICE_PACK"))))
    if settings.get(("CONFIGURATION", "MODULE_TYPE")) != read_ini(original / "configuration.ini").get(
            ("CONFIGURATION", "MODULE_TYPE")):
        fail("configuration.ini after the conversion: another module type")
    # The output bar hidden and saved; shown again in the second start, which saved nothing.
    if settings.get(("GENERAL_PARAMETERS", "SHOW_MESSAGE_VIEW")) != "0" or \
            settings.get(("GENERAL_PARAMETERS", "SHOW_WORKSPACE")) != "1":
        fail("configuration.ini: the bars' settings are not those saved (message view %s, workspace %s)" %
             (settings.get(("GENERAL_PARAMETERS", "SHOW_MESSAGE_VIEW")),
              settings.get(("GENERAL_PARAMETERS", "SHOW_WORKSPACE"))))
    # The channel was saved: its block files and image are there again, as E2E's.
    names = sorted(path.name for path in original.glob("CNF*")) + ["Dravo.BIN"]
    if len(names) < 5:
        fail("the saved configuration holds only %s" % names)
    for name in names:
        made = converted / name
        if not made.is_file():
            fail("%s not written by the conversion" % name)
        elif made.read_bytes() != (original / name).read_bytes():
            fail("%s written by the conversion differs from the saved configuration's" % name)
    log = (converted / "Tarvic.log").read_bytes().decode("latin-1") if (converted / "Tarvic.log").is_file() else ""
    for text in ["older than the current version", "Updating configuration module 1 channel 0",
                 "Module 1 channel 0 update completed"]:
        if text not in log:
            fail("Tarvic.log of the converted configuration without \"%s\"" % text)
    for shot in [artifacts / "01-converted.png", again / "02-started-again.png"]:
        if not shot.is_file():
            fail("no screenshot %s" % shot.name)
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
