#!/usr/bin/env python3
"""Runs a command with its stderr on a pseudo-terminal (stdout to /dev/null) and prints what the
terminal received; exits with the command's status."""
import os
import pty
import subprocess
import sys

master, slave = pty.openpty()
proc = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
received = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # the other side closed
        break
    if not chunk:
        break
    received += chunk
proc.wait()
sys.stdout.buffer.write(received)
sys.exit(proc.returncode)
