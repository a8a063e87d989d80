#!/usr/bin/env python3
"""The layering check over a small tree: what it refuses, what it lets through, and how it names it."""
import importlib.util
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing left in the source tree

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "..", "check-layers.py"))
check_layers = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_layers)

CMAKE = """
target_include_directories(a PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform/include)
include_directories(${PROJECT_SOURCE_DIR}/vantor/include network/include blockfile/include)
target_include_directories(b PRIVATE ${CMAKE_SOURCE_DIR}/testsupport/include
  ${CMAKE_SOURCE_DIR}/builder/include)  # ${CMAKE_SOURCE_DIR}/plugin/include is only in a comment
target_include_directories(c INTERFACE ${CMAKE_SOURCE_DIR}/plugin/include $<BUILD_INTERFACE:x>)
"""
HEADERS = ["platform/include/platform/P.h", "vantor/include/vantor/V.h", "network/include/network/N.h",
           "blockfile/include/blockfile/B.h", "testsupport/include/tarvic/T.h", "builder/include/dravo/D.h",
           "plugin/include/user/U.h", "app/src/Local.h"]

# (file, include line, fault expected)
CASES = [
    ("builder/src/Image.cpp", '#include "user/U.h"', True),           # a layer above
    ("network/src/Cco.cpp", '#include "dravo/D.h"', True),
    ("platform/src/Text.cpp", '#  include <vantor/V.h>', True),       # angle brackets count too
    ("network/src/Cco.cpp", '#include "blockfile/B.h"', False),       # its own layer
    ("vantor/src/Tree.cpp", '#include "tarvic/T.h"', True),           # a test helper outside tests
    ("platform/tests/TextTest.cpp", '#include "tarvic/T.h"', False),  # a test helper in a test
    ("builder/fuzz/Fuzz.cpp", '#include "tarvic/T.h"', False),
    ("plugin/src/Load.cpp", '#include "dravo/D.h"', False),           # a layer below
    ("app/src/Main.cpp", '#include "Local.h"', False),                # beside the file
    ("platform/src/Io.cpp", '#include <vector>', False),              # outside the tree
    ("platform/src/Gen.cpp", '#include "ui_Generated.h"', False),     # made by the build
]


class CheckLayersTest(unittest.TestCase):
    def test_each_include_is_judged_by_the_layer_of_its_provider(self):
        for path, line, fault in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                self.write(root, "CMakeLists.txt", CMAKE)
                for header in HEADERS:
                    self.write(root, header, "#pragma once\n")
                self.write(root, path, "// a source\n" + line + "\n")
                faults = check_layers.check(root)
                if fault:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(path + ":2: includes "), faults[0])
                    self.assertIn(line.split("include", 1)[1].strip(), faults[0])
                else:
                    self.assertEqual(faults, [])

    def test_a_folder_without_a_layer_and_build_trees(self):
        with tempfile.TemporaryDirectory() as root:
            self.write(root, "newlib/src/New.cpp", "int n;\n")
            self.write(root, "build-tests/gen/Moc.cpp", '#include "user/U.h"\n')
            self.write(root, "scripts/e2e/shared/check.py", "import os\n")
            faults = check_layers.check(root)
            self.assertEqual(len(faults), 1, faults)
            self.assertIn("newlib/src/New.cpp: folder 'newlib' has no layer", faults[0])

    @staticmethod
    def write(root, relative, text):
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    unittest.main()
