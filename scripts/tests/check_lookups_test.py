#!/usr/bin/env python3
"""The lookup check over the installed descriptions: which missed lookups it reports, and how."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "e2e", "shared", "check_lookups.py")
DATA = os.path.join(HERE, "..", "..", "data", "xml")

DEVICE = "SYS_ROOT|CONF_ROOT\\ETHERNETIP_EDS_0|EQUIPMENT_PROFILE_EIP"
CONNECTION = DEVICE + "\\DISPLAYGRP_CONN\\DISPLAY_CONN_0"

# (group chain, path looked for, reported as "missing <key> in <group>" or None)
CASES = [
    (CONNECTION, "GEN_NO_SUCH_KEY", "missing GEN_NO_SUCH_KEY in SYS_CONST\\CONN_TEMP"),  # a template's copy
    ("@conf_tcp|CAppParamGroup\\SYS_CONST", "NO_SUCH_CONSTANT", "missing NO_SUCH_CONSTANT in SYS_CONST"),
    ("SYS_ROOT|CONF_ROOT\\CHANNEL|CHANNEL\\GEN_GROUP_GENERAL", "GEN_NO_SUCH_COUNT",
     "missing GEN_NO_SUCH_COUNT in GEN_GROUP_GENERAL"),                                 # an installed tree group
    ("@conf_tcp|CAppParamGroup", "NO_SUCH_PROFILE", "missing NO_SUCH_PROFILE in the profiles"),
    (CONNECTION, "GEN_RPI", None),                      # the template holds it (a connection saved before)
    ("@lib_tcp|CAppParamGroup\\SYS_CONST", "ONLINE_ADDRESS", None),   # the channel window's constants hold it
    ("@lib_tcp|CAppParamGroup", "TCPIP_NODE", None),     # a profile of another window
    ("@conf_tcp|CAppParamGroup\\TCPIP_NODE", "SYS_NAME_RULE", None),  # a profile slot: the rule test's
    (DEVICE, "DEVICE\\VENDNAME", None),                  # an EDS section, the analysis's
    (DEVICE, "CONFIGURED_CONN", None),                   # made by code, optional
    ("@conf_tcp|CAppParamGroup\\SYS_CONST", "MAX_NB_LOCAL_SLAVE", None),  # optional
    (DEVICE + "\\PARAMS\\PARAM1", "NO_SUCH_KEY", None),  # a group no description describes
]


class CheckLookupsTest(unittest.TestCase):
    def run_check(self, lines):
        with tempfile.TemporaryDirectory() as folder:
            log = os.path.join(folder, "lookups.log")
            with open(log, "w") as f:
                f.write("".join(line + "\n" for line in lines))
            return subprocess.run([sys.executable, SCRIPT, log, DATA], capture_output=True, text=True)

    def test_each_case(self):
        for chain, path, expected in CASES:
            with self.subTest(chain=chain, path=path):
                result = self.run_check(["%s\t%s" % (chain, path)])
                reported = [l for l in result.stdout.splitlines() if l.startswith("missing ")]
                if expected is None:
                    self.assertEqual(reported, [])
                    self.assertEqual(result.returncode, 0)
                else:
                    self.assertEqual(len(reported), 1, result.stdout)
                    self.assertTrue(reported[0].startswith(expected + ": lookup " + chain), reported[0])
                    self.assertEqual(result.returncode, 1)

    def test_a_key_missed_twice_is_reported_once_with_its_caller(self):
        line = "%s\tGEN_NO_SUCH_KEY\t/no/such/module.so+0x10" % CONNECTION
        result = self.run_check([line, line.replace("DISPLAY_CONN_0", "DISPLAY_CONN_1")])
        reported = [l for l in result.stdout.splitlines() if l.startswith("missing ")]
        self.assertEqual(len(reported), 1, result.stdout)
        self.assertTrue(reported[0].endswith("by /no/such/module.so+0x10"), reported[0])

    def test_no_record_is_no_failure(self):
        result = subprocess.run([sys.executable, SCRIPT, "/nonexistent/lookups.log", DATA], capture_output=True,
                                text=True)
        self.assertEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
