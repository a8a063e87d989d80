#!/usr/bin/env python3
"""Reads the functions of an lcov export of clang's coverage (scripts/coverage.sh) and prints, per top
folder of the source tree, the functions executed / total. Writes every function never executed
(folder, file:line, demangled name) to --never. Each function of app/ and plugin/ never executed that no
line of the reasons table explains is printed (and written to --unexplained); the exit status is then 1.

The reasons table: one entry a line, "FILE-PATTERN | FUNCTION-PATTERN | reason"; the patterns are shell
patterns (fnmatch), the file's relative to the source folder ("app/src/TpfIn.cpp", "plugin/pages/src/*"),
the function's over its demangled name ("CFoo::*", "*"; several are parted by " ; "). "#" starts a comment
line. Each function pattern of an entry is judged on its own: one that matches made-up names of every
shape (such as "*", "C*" or "*::Get*") is refused, so that no line explains functions it was not written
for; one that matches no never-executed function of the entry's files (stale) fails too, so the table
keeps nothing the run now reaches or the tree no longer has."""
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


# Names no reason could mean, in the shapes the demangler gives (free functions, members, special members,
# accessors, handlers, templates, lambdas, anonymous namespaces, operators): a function pattern that
# matches one of them names no function or class of its own.
PROBES = ("ZzProbe()", "ZzProbe(int, char const*)", "zz_probe::ZzProbe(unsigned long)",
          "CZzProbe::ZzProbe()", "CZzProbe::CZzProbe(CZzProbe const&)", "zz_probe::CZzProbe::~CZzProbe()",
          "CZzProbe::GetZzProbe() const", "CZzProbe::SetZzProbe(int)", "CZzProbe::IsZzProbe() const",
          "CZzProbe::OnZzProbe(unsigned int, long)", "CZzProbe::ZzProbeCount() const",
          "(anonymous namespace)::ZzProbe(int)", "(anonymous namespace)::CZzProbe::ZzProbe() const",
          "CZzProbe<int>::ZzProbe()", "void CZzProbe::ZzProbe<CZzProbe>(CZzProbe*)",
          "CZzProbe::ZzProbe()::$_0::operator()() const", "ZzProbe(int)::$_3::operator()(int) const",
          "operator==(ZzProbe, ZzProbe)", "CZzProbe::operator=(CZzProbe&&)", "CZzProbe::operator bool() const")


def names_nothing(pattern):
    return [probe for probe in PROBES if fnmatch.fnmatchcase(probe, pattern)]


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
    # Each function pattern of each line is judged apart: it must match a never-executed function of the
    # line's files, whichever line explains that function first.
    used = set()
    unexplained = []
    for folder, rel, line, name in never:
        if not rel.startswith(CHECKED):
            continue
        hit = None
        for number, file_pattern, function_patterns, _ in reasons:
            if not fnmatch.fnmatchcase(rel, file_pattern):
                continue
            for pattern in function_patterns:
                if fnmatch.fnmatchcase(name, pattern):
                    used.add((number, pattern))
                    hit = hit or number
        if hit is None:
            unexplained.append(f"{rel}:{line}\t{name}")
    with open(args.unexplained, "w", encoding="utf-8") as f:
        f.writelines(u + "\n" for u in unexplained)
    status = 0
    table = os.path.relpath(args.reasons, root)
    for number, file_pattern, function_patterns, _ in reasons:
        for pattern in function_patterns:
            probes = names_nothing(pattern)
            if probes:
                print(f"{table}:{number}: {pattern} matches names it was not written for ({probes[0]}):"
                      f" it would excuse any such function of {file_pattern}")
                status = 1
            elif (number, pattern) not in used:
                print(f"{table}:{number}: {pattern} matches no never-executed function of {file_pattern}"
                      f" (stale: the run reaches it, or it no longer exists)")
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
