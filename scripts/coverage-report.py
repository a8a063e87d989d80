#!/usr/bin/env python3
"""Reads the functions of an lcov export of clang's coverage (scripts/coverage.sh) and prints, per top
folder of the source tree, the functions executed / total. Writes every function never executed
(folder, file:line, demangled name) to --never. Each function of app/ and plugin/ never executed that no
line of the reasons table explains is printed (and written to --unexplained); the exit status is then 1.

The reasons table: one entry a line, "FILE-PATTERN | FUNCTION-PATTERN | reason"; the patterns are shell
patterns (fnmatch), the file's relative to the source folder ("app/src/TpfIn.cpp", "plugin/pages/src/*"),
the function's over its demangled name ("CFoo::*", "*"; several are parted by " ; "). "#" starts a comment
line. An entry names what it excuses: a function pattern that would match any name (such as "*", or
"C*") is refused, so that no line explains a whole file by its name alone. An entry that matches no
never-executed function (stale) fails too, so the table does not keep what the run now reaches."""
import argparse
import collections
import fnmatch
import os
import re
import subprocess
import sys

# The folders counted apart: the plug-in's three parts; every other first folder on its own.
SPLIT = ("plugin",)
CHECKED = ("app/", "plugin/")


def folder_of(rel):
    parts = rel.split("/")
    if parts[0] in SPLIT and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    return parts[0]


def read_lcov(path, root):
    """{(file, mangled): [line, count]} over the tree's own sources (the same function in several
    binaries counts once, executed when any ran it)."""
    functions = {}
    lines = {}
    current = None
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("SF:"):
                source = os.path.realpath(line[3:])
                current = os.path.relpath(source, root) if source.startswith(root + os.sep) else None
                # Generated sources of a build folder inside the tree are not the tree's own.
                if current is not None and current.split("/")[0].startswith("build"):
                    current = None
            elif current is None:
                continue
            elif line.startswith("FN:"):
                number, name = line[3:].split(",", 1)
                lines[(current, name)] = int(number)
                functions.setdefault((current, name), 0)
            elif line.startswith("FNDA:"):
                count, name = line[5:].split(",", 1)
                key = (current, name)
                functions[key] = max(functions.get(key, 0), int(count))
    return {key: (lines.get(key, 0), count) for key, count in functions.items()}


def demangle(names, demangler):
    # A function of internal linkage is named "file.cpp:_ZL...": its file goes.
    bare = [re.sub(r"^[^:]*\.(?:cpp|cc|c|h|hpp):", "", n) for n in names]
    if not bare:
        return {}
    out = subprocess.run([demangler], input="\n".join(bare) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return dict(zip(names, out))


def read_reasons(path):
    entries = []
    if not os.path.exists(path):
        return entries
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|", 2)]
            if len(parts) != 3 or not all(parts):
                sys.exit(f"{path}:{number}: not FILE-PATTERN | FUNCTION-PATTERN | reason")
            entries.append((number, parts[0], [p.strip() for p in parts[1].split(" ; ")], parts[2]))
    return entries


# Names no reason could mean: a pattern that matches one of them names no function or class.
PROBES = ("ZzProbe()", "CZzProbe::ZzProbe()", "zz_probe::CZzProbe::~CZzProbe()", "operator==(ZzProbe, ZzProbe)")


def names_nothing(pattern):
    return any(fnmatch.fnmatchcase(probe, pattern) for probe in PROBES)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--lcov", required=True)
    parser.add_argument("--demangler", default="llvm-cxxfilt")
    parser.add_argument("--reasons", required=True)
    parser.add_argument("--never", required=True)
    parser.add_argument("--unexplained", required=True)
    args = parser.parse_args()
    root = os.path.realpath(args.root)

    functions = read_lcov(args.lcov, root)
    names = demangle(sorted({name for _, name in functions}), args.demangler)
    totals = collections.Counter()
    executed = collections.Counter()
    never = []
    for (rel, name), (line, count) in functions.items():
        folder = folder_of(rel)
        totals[folder] += 1
        if count > 0:
            executed[folder] += 1
        else:
            never.append((folder, rel, line, names.get(name, name)))
    never.sort()

    print(f"{'folder':<16} {'executed':>9} {'total':>7} {'share':>7}")
    for folder in sorted(totals):
        share = 100.0 * executed[folder] / totals[folder]
        print(f"{folder:<16} {executed[folder]:>9} {totals[folder]:>7} {share:>6.1f}%")
    all_total, all_executed = sum(totals.values()), sum(executed.values())
    print(f"{'total':<16} {all_executed:>9} {all_total:>7} {100.0 * all_executed / max(all_total, 1):>6.1f}%")
    with open(args.never, "w", encoding="utf-8") as f:
        for folder, rel, line, name in never:
            f.write(f"{folder}\t{rel}:{line}\t{name}\n")

    reasons = read_reasons(args.reasons)
    used = set()
    unexplained = []
    for folder, rel, line, name in never:
        if not rel.startswith(CHECKED):
            continue
        hit = next((e for e in reasons if fnmatch.fnmatchcase(rel, e[1]) and
                    any(fnmatch.fnmatchcase(name, p) for p in e[2])), None)
        if hit is None:
            unexplained.append(f"{rel}:{line}\t{name}")
        else:
            used.add(hit[0])
    with open(args.unexplained, "w", encoding="utf-8") as f:
        f.writelines(u + "\n" for u in unexplained)
    status = 0
    table = os.path.relpath(args.reasons, root)
    for number, file_pattern, function_pattern, _ in reasons:
        wholesale = [p for p in function_pattern if names_nothing(p)]
        if wholesale:
            print(f"{table}:{number}: {' ; '.join(wholesale)} names no function or class: it would excuse"
                  f" every function of {file_pattern}")
            status = 1
        elif number not in used:
            print(f"{table}:{number}: matches no never-executed function"
                  f" ({file_pattern} | {' ; '.join(function_pattern)})")
            status = 1
    if unexplained:
        print(f"{len(unexplained)} never-executed functions of app/ and plugin/ have no reason"
              f" in {os.path.relpath(args.reasons, root)}:")
        for u in unexplained:
            print("  " + u)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
