#!/usr/bin/env python3
"""eds-tool's listing keeps every line whole and in its place when it fills its blocks.

usage: eds_tool_listing.py EDS_TOOL LIB_TCP_XML

An EDS of 800 parameters lists far more than one output block; one parameter's help
text is longer than a block, and three parameters of a type kept as bytes each get
a message. Written to a pipe, the output has each parameter's line exactly as the
"%7d: " and bracketed arguments make it, each message right after the line it names,
and the lines in order.
"""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

PARAMS = 800
LONG_HELP = 500       # its help text is longer than a block of 64 KiB
KEPT_AS_BYTES = {300, 600, 601}  # before and after the long line
HEADER = ("[File]\n  DescText = \"Listing\";\n  CreateDate = 01-15-2026;\n  CreateTime = 09:00:00;\n"
          "  Revision = 1.0;\n[Device]\n  VendCode = 243;\n  VendName = \"Tarvic\";\n  ProdType = 12;\n"
          "  ProdTypeStr = \"Adapter\";\n  ProdCode = 79;\n  MajRev = 1;\n  MinRev = 1;\n"
          "  ProdName = \"Listing\";\n  Catalog = \"L-1\";\n[Device Classification]\n  Class1 = EtherNetIP;\n"
          "[Params]\n")


def help_text(i: int) -> str:
    return "H" * 70000 if i == LONG_HELP else f"Help {i}"


def data_type(i: int) -> tuple:
    return ("0xC5", "8") if i in KEPT_AS_BYTES else ("0xC7", "2")


def main() -> int:
    tool, lib = (str(Path(arg).resolve()) for arg in sys.argv[1:3])
    first_line = HEADER.count("\n") + 1
    fails = []
    with tempfile.TemporaryDirectory() as work:
        eds = Path(work) / "listing.eds"
        with open(eds, "w", encoding="ascii", newline="\n") as f:
            f.write(HEADER)
            for i in range(1, PARAMS + 1):
                kind, size = data_type(i)
                f.write(f"  Param{i} = 0,6,\"20 04 24 01 30 03\",0x0010,{kind},{size},\"Parameter {i}\",\"ms\","
                        f"\"{help_text(i)}\",0,65535,1,1,1,1,0,,,,,0;\n")
        run = subprocess.run([tool, "--lib", lib, str(eds)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             cwd=work)
    out = run.stdout.decode("latin-1").split("\n")
    if run.returncode != 0 or out[-2:] != ["  result: ok", ""]:
        print(f"exit {run.returncode}, ends {out[-3:]!r}, stderr {run.stderr[:300]!r}")
        return 1

    expected = {}
    for i in range(1, PARAMS + 1):
        kind, size = data_type(i)
        expected[first_line + i - 1] = (
            f"{first_line + i - 1:7d}: [Param] [{i}] [=] [0] [6] [20 04 24 01 30 03] [0x0010] [{kind}] [{size}] "
            f"[Parameter {i}] [ms] [{help_text(i)}] [0] [65535] [1] [1] [1] [1] [0] [ ] [ ] [ ] [ ] [0]")
    numbers = []
    previous = None
    for text in out[1:-2]:
        listed = re.match(r" *(\d+): ", text)
        if listed:
            number = int(listed.group(1))
            if number in expected and text != expected[number]:
                fails.append(f"line {number} reads {text[:120]!r}... ({len(text)} bytes, "
                             f"{len(expected[number])} expected)")
            numbers.append(number)
            previous = number
            continue
        message = re.match(r"  error: Warning in file listing\.eds at line (\d+) :", text)
        if not message:
            fails.append(f"unexpected line {text[:120]!r}")
        elif int(message.group(1)) != previous:
            fails.append(f"the message on line {message.group(1)} follows line {previous}")
    if numbers != sorted(set(numbers)):
        fails.append("the listing's lines are out of order or repeated")
    missing = sorted(set(expected) - set(numbers))
    if missing:
        fails.append(f"lines missing from the listing: {missing[:10]}")
    messages = sum(1 for text in out if "Warning in file listing.eds" in text)
    if messages != len(KEPT_AS_BYTES):
        fails.append(f"{messages} messages, {len(KEPT_AS_BYTES)} expected")
    for fail in fails:
        print(fail)
    print(f"{1 if not fails else 0} passed, {1 if fails else 0} failed")
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
