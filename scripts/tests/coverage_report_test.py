#!/usr/bin/env python3
"""The coverage gate (scripts/coverage-report.py) on a small lcov export: each function pattern of the
reasons table is judged on its own, stale or too wide."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "coverage-report.py")

# Functions of one file, by their names as the demangler gives them ("cat" stands for it here), and
# whether the run executed them.
FUNCTIONS = [("CFoo::Used()", 3), ("CFoo::Unused()", 0), ("CFoo::Helper(int)", 0), ("Free(char const*)", 0)]


class CoverageGateTest(unittest.TestCase):
    def gate(self, reasons):
        with tempfile.TemporaryDirectory() as root:
            source = os.path.join(root, "app", "src", "Foo.cpp")
            os.makedirs(os.path.dirname(source))
            open(source, "w").close()
            lcov = os.path.join(root, "e2e.lcov")
            with open(lcov, "w") as f:
                f.write("SF:%s\n" % source)
                f.writelines("FN:%d,%s\n" % (n, name) for n, (name, _) in enumerate(FUNCTIONS, 1))
                f.writelines("FNDA:%d,%s\n" % (count, name) for name, count in FUNCTIONS)
                f.write("end_of_record\n")
            table = os.path.join(root, "reasons.txt")
            with open(table, "w") as f:
                f.write("".join(line + "\n" for line in reasons))
            result = subprocess.run([sys.executable, SCRIPT, "--root", root, "--lcov", lcov, "--demangler", "cat",
                                     "--reasons", table, "--never", os.path.join(root, "never.txt"),
                                     "--unexplained", os.path.join(root, "unexplained.txt")],
                                    capture_output=True, text=True)
            return result.returncode, result.stdout

    def test_a_table_that_explains_each_function_by_name_passes(self):
        status, out = self.gate(["app/src/Foo.cpp | CFoo::Unused(* ; CFoo::Helper(* | kept for its unit test",
                                 "app/src/*.cpp | Free(* | error path"])
        self.assertEqual(status, 0, out)

    def test_each_pattern_is_judged_on_its_own(self):
        # (table, what the gate must print): a stale pattern beside a good one on the same line, a name
        # the tree no longer has, a function the run executes, too wide patterns of several shapes.
        cases = [
            (["app/src/Foo.cpp | CFoo::Unused(* ; CFoo::Gone(* ; CFoo::Helper(* ; Free(* | no caller"],
             "reasons.txt:1: CFoo::Gone(* matches no never-executed function"),
            (["app/src/Foo.cpp | CFoo::Unused(* ; CFoo::Helper(* ; Free(* | no caller",
              "app/src/Foo.cpp | CFoo::Used(* | no caller"],
             "reasons.txt:2: CFoo::Used(* matches no never-executed function"),
            (["app/src/Bar.cpp | CFoo::Unused(* | no caller",
              "app/src/Foo.cpp | CFoo::Unused(* ; CFoo::Helper(* ; Free(* | no caller"],
             "reasons.txt:1: CFoo::Unused(* matches no never-executed function"),
        ]
        for wide in ["*", "C*", "*::Get*", "*(*", "*::*", "(anonymous namespace)::*", "*::operator()*", "*<*"]:
            cases.append((["app/src/Foo.cpp | CFoo::Unused(* ; %s | no caller" % wide],
                          "reasons.txt:1: %s matches names it was not written for" % wide))
        for table, message in cases:
            with self.subTest(table=table):
                status, out = self.gate(table)
                self.assertEqual(status, 1, out)
                self.assertIn(message, out)

    def test_a_function_no_line_explains_is_reported(self):
        status, out = self.gate(["app/src/Foo.cpp | CFoo::Unused(* ; CFoo::Helper(* | no caller"])
        self.assertEqual(status, 1, out)
        self.assertIn("1 never-executed functions of app/ and plugin/ have no reason", out)
        self.assertIn("app/src/Foo.cpp:4\tFree(char const*)", out)


if __name__ == "__main__":
    unittest.main()
