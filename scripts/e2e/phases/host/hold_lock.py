#!/usr/bin/env python3
"""Holds a lock file as the host holds its project's named mutex: flock, exclusive, until ended.

Usage: hold_lock.py FILE   (prints "held" once it holds the lock)
"""
import fcntl
import signal
import sys

with open(sys.argv[1], "a") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    print("held", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    signal.pause()
