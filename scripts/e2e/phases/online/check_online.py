#!/usr/bin/env python3
"""Checks the online phase of the end-to-end run with readers of its own (check.py's).

Usage: check_online.py snapshot WORK              prints the saved configuration's files and CRC-32s
       check_online.py check WORK ARTIFACTS FTP BEFORE
WORK holds the run's HOME (home/); ARTIFACTS the phase's step log and screenshots; FTP the folder the
module's FTP server wrote into; BEFORE the snapshot taken before the phase.
"""
import pathlib
import re
import sys
import zlib

import check
from check import fail

SCREENSHOTS = ["01-channel-offline", "02-online", "02a-adapter-module-information", "02b-adapter-port-configuration",
               "03-network-read", "03a-online-action-port-configuration", "04-downloaded", "05-offline"]


def configuration(work):
    return work / "home/.local/share/tarvic/Config/E2E"


def snapshot(work):
    """Every file of the saved configuration but its logs, with its CRC-32; first the message log's size
    (the phase's messages are those after it)."""
    root = configuration(work)
    log = root / "Tarvic.log"
    lines = ["log %d" % (log.stat().st_size if log.is_file() else 0)]
    for path in sorted(p for p in root.rglob("*") if p.is_file()):
        if path.name.lower() in ("tarvic.log", "log.txt"):
            continue
        lines.append("%08x %s" % (zlib.crc32(path.read_bytes()) & 0xFFFFFFFF, path.relative_to(root)))
    return lines


def check_unchanged(work, before, phase="online"):
    old = set(before.read_text().splitlines()[1:])
    new = set(snapshot(work)[1:])
    for line in sorted(old - new):
        fail("the %s phase changed or removed the saved %s" % (phase, line.split(" ", 1)[1]))
    for line in sorted(new - old):
        if line.split(" ", 1)[1] not in {o.split(" ", 1)[1] for o in old}:
            fail("the %s phase added %s" % (phase, line.split(" ", 1)[1]))
    if not old:
        fail("nothing saved before the %s phase" % phase)


def check_download(work, ftp):
    """The module's FTP server received "Dravo.BIN" in its configuration folder, byte for byte."""
    saved = sorted((work / "home").rglob("Dravo.BIN"))
    if len(saved) != 1:
        return fail("%d saved Dravo.BIN found, not 1" % len(saved))
    received = sorted(p for p in ftp.rglob("*") if p.is_file())
    if [p.relative_to(ftp).as_posix() for p in received] != ["conf/Dravo.BIN"]:
        return fail("the FTP server received %s, not conf/Dravo.BIN"
                    % [p.relative_to(ftp).as_posix() for p in received])
    if received[0].read_bytes() != saved[0].read_bytes():
        fail("the received Dravo.BIN (%d bytes) differs from the saved one (%d bytes)"
             % (received[0].stat().st_size, saved[0].stat().st_size))


def check_messages(work, before):
    """The configuration's message log holds the phase's messages in the order they came."""
    log = configuration(work) / "Tarvic.log"
    start = int(before.read_text().split("\n", 1)[0].split()[1])
    text = log.read_bytes()[start:].decode("latin-1") if log.is_file() else ""
    at = 0
    for message in ("Configuration online.", "Network detection started.", "Network detection finished.",
                    "Configuration successfully downloaded in the module.", "Configuration offline."):
        found = text.find(message, at)
        if found < 0:
            fail("Tarvic.log does not hold %r (after the phase's messages before it)" % message)
        else:
            at = found + len(message)


def step_time(log, step, after=None):
    """The step log's time of the first step line holding STEP that ended ok (after the step AFTER, if given)."""
    start = step_time(log, after) if after else -1.0
    for line in log:
        m = re.match(r"\s*([0-9.]+)\s+line \d+: (.*)  ok \(", line)
        if m and step in m.group(2) and float(m.group(1)) >= start:
            return float(m.group(1))
    raise ValueError("no step %r in the step log" % step)


def print_times(artifacts):
    """Scan (Read Network to "Network detection finished."), the Online Action port window's read (its tab
    chosen to the domain read from the adapter shown) and download times, from the step log."""
    log = (artifacts / "steps.log").read_text(encoding="utf-8", errors="replace").splitlines()
    scan = step_time(log, '"Network detection finished."') - step_time(log, "click #20209")
    action = 'menu Network "Online Action"'
    port = (step_time(log, 'text lab.example', action)
            - step_time(log, 'click "Port Configuration"', action))
    download = (step_time(log, '"Configuration successfully downloaded in the module."')
                - step_time(log, "menu Devices Download"))
    print("check: scan %.2f s, port window read %.3f s, download %.3f s (step log)" % (scan, port, download))


def check_screenshots(artifacts):
    """check.py's test of a picture of windows, on this phase's screenshots."""
    saved = check.SCREENSHOTS
    try:
        check.SCREENSHOTS = SCREENSHOTS
        check.check_screenshots(artifacts)
    finally:
        check.SCREENSHOTS = saved


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "snapshot":
        print("\n".join(snapshot(pathlib.Path(sys.argv[2]))))
        return 0
    if len(sys.argv) != 6 or sys.argv[1] != "check":
        print(__doc__, file=sys.stderr)
        return 2
    work, artifacts, ftp, before = (pathlib.Path(a) for a in sys.argv[2:])
    script = pathlib.Path(__file__).with_name("online.e2e")
    for step in (lambda: check.check_steps(artifacts, script), lambda: check_screenshots(artifacts),
                 lambda: check_download(work, ftp), lambda: check_messages(work, before),
                 lambda: check_unchanged(work, before), lambda: print_times(artifacts)):
        try:
            step()
        except (OSError, ValueError) as e:
            fail(str(e))
    print("check: online %s" % ("FAILED" if check.failures else "passed"))
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
