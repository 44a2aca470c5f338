#!/usr/bin/env python3
"""Runs a command in a pseudo-terminal and types Ctrl-C twice once READY_FILE holds
READY_TEXT; prints the exit status, the milliseconds from the second Ctrl-C to the end,
and what the command wrote.
    ctrl_c_in_terminal.py READY_FILE READY_TEXT COMMAND..."""
import os
import pty
import select
import sys
import time

ready_file, ready_text, command = sys.argv[1], sys.argv[2], sys.argv[3:]
pid, terminal = pty.fork()
if pid == 0:
    os.execv(command[0], command)

output = b""


def read_for(seconds):
    global output
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        readable, _, _ = select.select([terminal], [], [], 0.05)
        if readable:
            try:
                output += os.read(terminal, 4096)
            except OSError:
                return


def reached():
    try:
        with open(ready_file, encoding="utf-8", errors="replace") as f:
            return ready_text in f.read()
    except OSError:
        return False


deadline = time.monotonic() + 20
while not reached() and time.monotonic() < deadline:
    read_for(0.05)
read_for(0.2)
os.write(terminal, b"\x03")  # the terminal's interrupt character
read_for(0.2)
os.write(terminal, b"\x03")
start = time.monotonic()
status = None
while time.monotonic() - start < 20:
    done, raw = os.waitpid(pid, os.WNOHANG)
    if done:
        status = os.waitstatus_to_exitcode(raw)
        break
    read_for(0.02)
took = int((time.monotonic() - start) * 1000)
read_for(0.1)
if status is None:
    os.kill(pid, 9)
print(f"status {status} after {took} ms")
print(output.decode("utf-8", "replace"))
