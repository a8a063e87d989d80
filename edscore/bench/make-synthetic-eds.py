#!/usr/bin/env python3
"""Writes the synthetic EDS file the benchmark analyses in memory, for whole-process runs.

make-synthetic-eds.py OUT.eds (--params N | --bytes N)

N parameters, each with an enumeration, one assembly of 16 members for every 16
parameters and one connection for every 100 (at least one of each); --bytes picks
the number of parameters that gives a file of about that size.
"""
import argparse
import sys


def synthetic(n_params: int) -> str:
    out = [
        "[File]\r\n  DescText = \"Synthetic\";\r\n  CreateDate = 01-15-2026;\r\n  CreateTime = 09:00:00;\r\n"
        "  Revision = 1.0;\r\n[Device]\r\n  VendCode = 243;\r\n  VendName = \"Tarvic\";\r\n  ProdType = 12;\r\n"
        "  ProdTypeStr = \"Adapter\";\r\n  ProdCode = 79;\r\n  MajRev = 1;\r\n  MinRev = 1;\r\n"
        "  ProdName = \"Synthetic\";\r\n  Catalog = \"SYN-1\";\r\n[Device Classification]\r\n"
        "  Class1 = EtherNetIP;\r\n[Params]\r\n"
    ]
    for i in range(1, n_params + 1):
        out.append(
            f"  Param{i} =\r\n    0,                   $ reserved\r\n    6,\"20 04 24 {i & 0xFF:02X} 30 03\", $ link path\r\n"
            "    0x0010,              $ descriptor\r\n    0xC7,2,              $ UINT, 2 bytes\r\n"
            f"    \"Parameter {i}\",\"ms\",\"Help text of parameter {i}\",\r\n"
            f"    0,65535,{i % 3},          $ min, max, default\r\n    1,1,1,0,,,,,0;\r\n"
            f"  Enum{i} = 0,\"Off\",1,\"On\",2,\"Auto\";\r\n")
    n_assemblies = max(n_params // 16, 1)
    out.append("[Assembly]\r\n")
    for a in range(1, n_assemblies + 1):
        members = ", ".join(f"16,Param{((a - 1) * 16 + m) % n_params + 1}" for m in range(16))
        out.append(f"  Assem{a} = \"Assembly {a}\", \"20 04 24 {a & 0xFF:02X}\", , 0x0000, ,, {members};\r\n")
    n_connections = max(n_params // 100, 1)
    out.append("[Connection Manager]\r\n")
    for c in range(1, n_connections + 1):
        out.append(
            f"  Connection{c} = 0x04010002, 0x44240405, Param1, 32, Assem{(c - 1) % n_assemblies + 1}, "
            f"Param2, 32, Assem{c % n_assemblies + 1}, ,, ,, \"C{c}\", \"\", \"20 04 24 01 2C 02 2C 03\";\r\n")
    return "".join(out)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--params", type=int)
    group.add_argument("--bytes", type=int)
    args = parser.parse_args()
    n = args.params
    if n is None:
        n = max(args.bytes // (len(synthetic(100)) // 100), 1)
    with open(args.out, "w", encoding="ascii", newline="") as f:
        f.write(synthetic(n))
    return 0


if __name__ == "__main__":
    sys.exit(main())
