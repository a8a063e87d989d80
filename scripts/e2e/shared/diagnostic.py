#!/usr/bin/env python3
"""The diagnostic phases' own readers and the scanner responder's module information (no code of the program).

Usage:
  diagnostic.py header IMAGE                    prints "crc=0x.. version=N" as the image header gives them
  diagnostic.py module-info IMAGE OUT [--cut N] [--running HEX]
                                                writes the scanner responder's module information: the
                                                image's version and CRC (of the image cut to N bytes with
                                                --cut), every connection running unless --running says
  diagnostic.py devices FOLDER                  exit 0 when the saved channel holds the run's two adapters
  diagnostic.py snapshot HOME                   prints a SHA-256 line for every file under HOME
  diagnostic.py running-without-plain FOLDER     the running bitmap (hex) with the plain adapter's
                                                connection cleared (its number from the saved listing;
                                                exit 1 when the listing does not tell)
  diagnostic.py after-step LOG TEXT IMAGE OUT [--running HEX] [--limit S]
                                                waits until the step log holds TEXT, then rewrites the
                                                module information OUT with these running bits
  diagnostic.py steps LOG SHOT...               the script passed, no step failed, the screenshots exist
"""
import hashlib
import pathlib
import re
import struct
import sys
import time
import zlib

# The module's identity as the channel description gives it for each PLC family (SYS_CONST).
MODULE_VENDOR = 243
MODULE_PRODUCT = 1025
ALL_RUNNING = "ff" * 16


def image_header(data):
    """CRC-32 at 8 of the general header; the EtherNet/IP header's version after the N 32-byte records
    whose count is at 152."""
    if len(data) < 156:
        raise ValueError("image too short for its header (%d bytes)" % len(data))
    crc, = struct.unpack_from("<I", data, 8)
    count, = struct.unpack_from("<I", data, 152)
    at = 156 + 32 * count
    if at + 16 > len(data):
        raise ValueError("image too short for its EtherNet/IP header")
    version, = struct.unpack_from("<H", data, at)
    return crc, version


def image_crc(data):
    """The image's own CRC: CRC-32 of the image with bytes 4 to 11 zero."""
    body = bytearray(data)
    body[4:12] = bytes(8)
    return zlib.crc32(bytes(body)) & 0xFFFFFFFF


def module_info(image, running=ALL_RUNNING, cut=None):
    data = pathlib.Path(image).read_bytes()
    crc, version = image_header(data)
    if crc != image_crc(data):
        raise ValueError("the image's CRC at 8 is not its CRC-32")
    if cut is not None:
        # A damaged copy of the image: its CRC is what the module reports.
        crc = image_crc(data[:cut])
    return ("state=3 version=%d crc=0x%08X count=16 running=%s final=0 vendor=%d product=%d\n"
            % (version, crc, running, MODULE_VENDOR, MODULE_PRODUCT))


def device_connections(folder, product):
    """The module's numbers of the connections of the device of that product name, in order; empty when the
    saved protocol listing does not tell them. The module numbers the connections from 1 in the order of
    the listing's "Module Communication" part (each "Device: NNN" with its "Connection:" lines); the
    device's number is the one of the "Device N" part with that product name."""
    listing = folder / "protocol configuration.lst"
    if not listing.is_file():
        return []
    text = listing.read_text(errors="replace")
    device = re.search(r"(?m)^Device (\d+)\s*\n-+\s*\n\s*Product Name\s*=\s*%s\s*$" % re.escape(product), text)
    if device is None:
        return []
    numbers = []
    count = 0
    current = None
    for line in text.split("Module Communication", 1)[-1].splitlines():
        at = re.match(r"\s*Device: (\d+)\s*$", line)
        if at:
            current = int(at.group(1))
        if re.match(r"\s*Connection: ", line):
            count += 1
            if current == int(device.group(1)):
                numbers.append(count)
        if line.strip().startswith("Summary"):
            break
    return [n for n in numbers if 1 <= n <= 128]


def plain_connection(folder):
    """The number of the plain adapter's (first) connection, or None."""
    numbers = device_connections(folder, "Tarvic Test Adapter")
    return numbers[0] if numbers else None


def running_without_plain(folder):
    """The plain adapter's connection cleared from an all-running map; None when its number is not known."""
    number = plain_connection(folder)
    if number is None:
        return None
    bits = bytearray(b"\xff" * 16)
    bits[(number - 1) // 8] &= ~(1 << ((number - 1) % 8)) & 0xFF
    print("diagnostic: the plain adapter's connection is number %d" % number, file=sys.stderr)
    return bits.hex()


def write_atomic(path, text):
    path = pathlib.Path(path)
    tmp = path.with_name(path.name + ".new")
    tmp.write_text(text)
    tmp.replace(path)


def snapshot(home):
    lines = []
    for p in sorted(pathlib.Path(home).rglob("*")):
        if p.is_file() and not p.is_symlink():
            lines.append("%s  %s" % (hashlib.sha256(p.read_bytes()).hexdigest(), p.relative_to(home)))
    return "\n".join(lines) + "\n"


def option(args, name, default=None):
    if name in args:
        i = args.index(name)
        value = args[i + 1]
        del args[i:i + 2]
        return value
    return default


def main(argv):
    args = list(argv[1:])
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    command = args.pop(0)
    if command == "header":
        crc, version = image_header(pathlib.Path(args[0]).read_bytes())
        print("crc=0x%08X version=%d" % (crc, version))
        return 0
    if command == "module-info":
        cut = option(args, "--cut")
        running = option(args, "--running", ALL_RUNNING)
        write_atomic(args[1], module_info(args[0], running, int(cut) if cut else None))
        return 0
    if command == "devices":
        folder = pathlib.Path(args[0])
        names = (b"Tarvic Test Adapter", b"E2E Modular Adapter")
        blobs = [p.read_bytes() for p in folder.iterdir() if p.is_file()]
        return 0 if all(any(n in b for b in blobs) for n in names) else 1
    if command == "running-without-plain":
        running = running_without_plain(pathlib.Path(args[0]))
        if running is None:
            return 1
        sys.stdout.write(running + "\n")
        return 0
    if command == "snapshot":
        sys.stdout.write(snapshot(args[0]))
        return 0
    if command == "after-step":
        running = option(args, "--running", ALL_RUNNING)
        limit = float(option(args, "--limit", "90"))
        log, text, image, out = pathlib.Path(args[0]), args[1], args[2], args[3]
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if log.exists() and text in log.read_text(errors="replace"):
                write_atomic(out, module_info(image, running))
                print("diagnostic: module information rewritten (running=%s)" % running)
                return 0
            time.sleep(0.05)
        print("diagnostic: the step log never said %r" % text, file=sys.stderr)
        return 1
    if command == "steps":
        log = pathlib.Path(args[0])
        lines = log.read_text(errors="replace").splitlines() if log.exists() else []
        ok = any(line.rstrip().endswith("PASSED script done") for line in lines)
        failed = [line for line in lines if " FAILED " in line]
        for line in failed:
            print("check: FAILED step log: " + line.strip())
        if not ok:
            print("check: FAILED the script did not pass: " + (lines[-1] if lines else "(empty log)"))
        missing = [s for s in args[1:] if not (log.parent / (s + ".png")).is_file()]
        for s in missing:
            print("check: FAILED no screenshot " + s + ".png")
        return 0 if ok and not failed and not missing else 1
    print("diagnostic.py: unknown command " + command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
