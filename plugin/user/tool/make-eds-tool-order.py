#!/usr/bin/env python3
"""Writes the order in which lld lays out eds-tool's code (eds-tool-order.txt).

make-eds-tool-order.py EDS_TOOL LIB_TCP_XML > eds-tool-order.txt

EDS_TOOL is the release build, optimised by its profile (scripts/run-program.sh builds it
in build-release), with its symbols: the profile decides what is inlined, hence which
functions there are. Each page of code a call touches first costs a page fault, and the
kernel maps the pages of code around it in 64 KiB windows: with the code a call runs
side by side, a call on a small file touches 8 windows of code where it touched 21. The
list names that code: every function that
valgrind's callgrind sees run in a call on a tiny file, on a synthetic file of
1 MB, on the installed EDS files and with --fast; first the start's resolvers of
the C library's functions, which callgrind does not see run, and the AVX-512
forms of the string functions, which a processor that has them runs in place of
those valgrind's processor runs. Between the two come the functions that run for
every statement, hottest first: side by side they share the instruction cache,
which a large file's run otherwise misses twice as often (cachegrind: 374,000
misses on the 1 MB file against 182,000). A name the program no longer has is passed over
by the linker; new code that is not listed lands after the list, where it only
costs speed. Any change of that order moves the analyser's loops against each
other, which may win or lose a few per cent on a large file: time one before
and after.

After the code come the data a call on a tiny file and on the installed files
touches (valgrind's lackey traces them), those it writes first: the linker puts
them at the head of their sections (.rodata, .data.rel.ro, .data, .bss), where
they share a few pages, not one page each spread over the sections. The tool's
heap comes last in .bss: its table of 4 MiB is touched only at its head. A name
whose input section is larger than 8 KiB (a table of the C library's locale) is
left out, as moving it would push the rest apart, and so is one in a merged
section of strings or constants, which the linker places whole; the link map
beside the program (EDS_TOOL.map, which the lld build writes) gives the sections.
Strings and the jump tables of functions (sections without a name) stay where
the linker puts them.
"""
import bisect
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
# A data section larger than this is left where it is: moved, it would push the rest apart.
LARGE = 8192
# A function that runs this many instructions on the 1 MB file, and a fifth of that or less on a tiny
# one, runs for every statement.
HOT = 20000
DATA_SECTIONS = (".rodata", ".data.rel.ro", ".data", ".bss")
VARIANT = re.compile(r"^(__\w+?)_(sse2|ssse3|sse4_1|sse4_2|avx|avx2|evex|avx512)(_\w+)?$")


def main() -> int:
    tool, lib = (str(Path(arg).resolve()) for arg in sys.argv[1:3])
    kinds = {}
    for line in subprocess.run(["nm", "--defined-only", tool], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwWi":
            kinds[fields[2]] = fields[1]
    order = []
    listed = set()

    def add(name: str) -> None:
        if name in kinds and name not in listed:
            listed.add(name)
            order.append(name)

    for name, kind in kinds.items():
        if kind == "i" or name.endswith("_ifunc"):
            add(name)
    with tempfile.TemporaryDirectory() as work:
        # valgrind reads the symbols, not the debug information of a recent compiler.
        stripped = Path(work) / "eds-tool"
        subprocess.run(["strip", "--strip-debug", "-o", str(stripped), tool], check=True)
        tiny = Path(work) / "tiny.eds"
        tiny.write_text("$ x\n")
        large = Path(work) / "large.eds"
        subprocess.run([sys.executable, str(ROOT / "edscore/bench/make-synthetic-eds.py"), str(large),
                        "--bytes", "1000000"], check=True)
        installed = sorted(str(p) for p in (ROOT / "data/eds").iterdir() if p.suffix.lower() in (".eds", ".qn"))
        outs = []
        for n, args in enumerate([[str(tiny)], [str(large)], installed, ["--fast"] + installed]):
            out = Path(work) / f"callgrind.{n}"
            subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no",
                            f"--callgrind-out-file={out}", str(stripped), "--lib", lib] + args,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            outs.append(out)
        for name in per_statement(outs[0], outs[1]):
            add(name)
        for out in outs:
            for line in out.read_text().splitlines():
                ran = re.match(r"^c?fn=(\S+)", line)
                if not ran:
                    continue
                name = ran.group(1).split("'")[0]
                add(name)
                variant = VARIANT.match(name)
                if variant:
                    for other in kinds:
                        form = VARIANT.match(other)
                        if form and form.group(1) == variant.group(1) and form.group(2) in ("evex", "avx512"):
                            add(other)
        order += touched_data(tool, stripped, lib, [[str(tiny)], installed], Path(work))
    print("\n".join(order))
    return 0


def self_costs(out: Path) -> dict:
    """Each function's own instructions in a callgrind run."""
    costs = {}
    for line in subprocess.run(["callgrind_annotate", "--threshold=100", str(out)], capture_output=True,
                               text=True, check=True).stdout.splitlines():
        fields = re.match(r"^\s*([\d,]+) .*?\?\?\?:(\S+) \[", line)
        if fields:
            costs[fields.group(2).split("'")[0]] = int(fields.group(1).replace(",", ""))
    return costs


def per_statement(tiny: Path, large: Path) -> list:
    """The functions whose cost grows with the file, hottest first: they run for
    every statement, and side by side they stay in the instruction cache together."""
    small = self_costs(tiny)
    return [name for name, cost in sorted(self_costs(large).items(), key=lambda item: -item[1])
            if cost >= HOT and small.get(name, 0) < cost / 5]


def movable_sections(tool: str) -> list:
    """The input sections the link map places, as (address, bytes): all but the
    merged ones (strings, constants), which the linker places whole where it
    places their first listed member."""
    sections = []
    link_map = Path(tool + ".map")
    if link_map.exists():
        output = ""
        for line in link_map.read_text().splitlines():
            # An input section is indented by eight under its output section.
            fields = re.match(r"^\s*([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s+\d+\s( *)(\S.*)$", line)
            if not fields:
                continue
            if not fields.group(3):
                output = fields.group(4)
            elif (len(fields.group(3)) == 8 and output in DATA_SECTIONS
                  and not fields.group(4).startswith("<internal>")):
                sections.append((int(fields.group(1), 16), int(fields.group(2), 16)))
    return sorted(sections)


def touched_data(tool: str, stripped: Path, lib: str, calls: list, work: Path) -> list:
    """The data symbols the calls touch, those written first, the heap last."""
    ranges = []
    for line in subprocess.run(["readelf", "-SW", tool], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[0].startswith("[") and fields[1] in DATA_SECTIONS:
            ranges.append((int(fields[3], 16), int(fields[5], 16)))
    symbols = []
    for line in subprocess.run(["nm", "-S", "--defined-only", tool], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "rRdDbBvVu":
            symbols.append((int(fields[0], 16), int(fields[1], 16), fields[3]))
    symbols.sort()
    starts = [symbol[0] for symbol in symbols]
    first = {}
    written = set()
    for n, args in enumerate(calls):
        trace = work / f"lackey.{n}"
        subprocess.run(["valgrind", "--tool=lackey", "--trace-mem=yes", f"--log-file={trace}", str(stripped),
                        "--lib", lib] + args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        with trace.open() as lines:
            for line in lines:
                # " L addr,size", " S ...", " M ..." are data; "I ..." is code.
                if line[:1] != " ":
                    continue
                address = int(line[3:line.index(",")], 16)
                if not any(start <= address < start + size for start, size in ranges):
                    continue
                at = bisect.bisect_right(starts, address) - 1
                if at < 0 or address >= symbols[at][0] + max(symbols[at][1], 1):
                    continue
                name = symbols[at][2]
                first.setdefault(name, len(first))
                if line[1] in "SM":
                    written.add(name)
        trace.unlink()
    sections = movable_sections(tool)
    section_starts = [section[0] for section in sections]
    address_of = {symbol[2]: symbol[0] for symbol in symbols}

    def movable(name: str) -> bool:
        at = bisect.bisect_right(section_starts, address_of[name]) - 1
        return at >= 0 and address_of[name] < sections[at][0] + sections[at][1] and sections[at][1] <= LARGE

    heap = [name for name in first if name.endswith("s_heapE")]
    names = [name for name in first if name not in heap and (not sections or movable(name))]
    return [name for name in names if name in written] + [name for name in names if name not in written] + heap


if __name__ == "__main__":
    sys.exit(main())
