#!/usr/bin/env python3
"""Checks that no source or header includes from a folder above its own layer.

Each project include of every source and header ("..." and <...> that resolve inside the tree) is
mapped to the top-level folder that provides it: the including file's own folder first, then the
include directories the CMake files name. A file may include from its own layer and the layers below;
only tests, benchmarks and fuzz targets include the test helpers. Prints each offending file, line and
include and exits 1; exits 0 when clean.

    check-layers.py [ROOT]        (ROOT defaults to the folder above this script)
"""
import os
import re
import sys

# Lowest first; the top README draws the same. A file includes only from its own layer or below.
# A folder of the tree with sources that is missing here is an error, so a new folder gets its place
# when it lands.
LAYERS = [
    ["platform"],
    ["vantor", "network", "configmanager", "blockfile", "edscore", "testsupport"],
    ["builder"],
    ["plugin"],
    ["app"],
]
# Helpers of the tests, benchmarks and fuzz targets: their code alone may include these, in any folder.
TEST_ONLY = {"testsupport"}
TEST_DIRS = {"tests", "bench", "fuzz"}
LAYER_OF = {folder: n for n, folders in enumerate(LAYERS) for folder in folders}
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
INCLUDE_DIRS = re.compile(r"\b(?:target_)?include_directories\s*\(([^)]*)\)", re.S)
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "SYSTEM", "BEFORE", "AFTER"}


def skipped(name):
    # Hidden folders and build or install trees inside the work tree.
    return name.startswith(".") or name in ("build", "install") or name.startswith(("build-", "install-"))


def cmake_files(root):
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not skipped(d)]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                yield os.path.join(top, name)


def include_dirs(root):
    """The source-tree include directories that the CMake files give to targets."""
    found = []
    for path in cmake_files(root):
        here = os.path.dirname(path)
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"#.*", "", f.read())
        for match in INCLUDE_DIRS.finditer(text):
            for word in match.group(1).split()[1 if match.group(0).startswith("target_") else 0:]:
                if word in KEYWORDS:
                    continue
                for var in ("CMAKE_CURRENT_SOURCE_DIR", "CMAKE_CURRENT_LIST_DIR", "CMAKE_CURRENT_FUNCTION_LIST_DIR"):
                    word = word.replace("${%s}" % var, here)
                for var in ("CMAKE_SOURCE_DIR", "PROJECT_SOURCE_DIR"):
                    word = word.replace("${%s}" % var, root)
                if "$" in word:
                    continue  # a generated folder or a variable: nothing of the tree
                word = os.path.normpath(os.path.join(here, word))
                if os.path.isdir(word) and word not in found:
                    found.append(word)
    return found


def folder_of(root, path):
    return os.path.relpath(path, root).split(os.sep)[0]


def sources(root):
    for top in sorted(os.listdir(root)):
        if skipped(top) or not os.path.isdir(os.path.join(root, top)):
            continue
        for here, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(here, name)


def allowed(own, provider, test_code):
    if provider in TEST_ONLY:
        return test_code
    return LAYER_OF.get(provider, len(LAYERS)) <= LAYER_OF[own]


def check(root):
    dirs = include_dirs(root)
    providers_of = {}  # an include's name -> the folders whose include directories hold it
    faults = []
    for path in sources(root):
        own = folder_of(root, path)
        if own not in LAYER_OF:
            faults.append("%s: folder '%s' has no layer in scripts/check-layers.py" % (os.path.relpath(path, root), own))
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, name = match.group(1) == '"', match.group(2)
            if quoted and os.path.isfile(os.path.join(os.path.dirname(path), name)):
                continue  # beside the including file
            if name not in providers_of:
                providers_of[name] = {folder_of(root, d) for d in dirs if os.path.isfile(os.path.join(d, name))}
            providers = providers_of[name]
            if not providers or own in providers:
                continue  # a system or generated header, or the file's own folder
            rel = os.path.relpath(path, root)
            test_code = bool(TEST_DIRS.intersection(rel.split(os.sep)[1:-1]))
            if not any(allowed(own, provider, test_code) for provider in providers):
                faults.append("%s:%d: includes %s%s%s from %s, which %s may not include"
                              % (rel, number, match.group(1), name, '"' if quoted else ">",
                                 " or ".join(sorted(providers)), own))
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) against the layering" % len(faults))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
