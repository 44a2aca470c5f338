#!/usr/bin/env python3
"""Runs a recovery in a pseudo-terminal and checks its progress bar: during the copying
phase it moves (several different numbers), its number never goes down from the first
frame to the last, and the last frame says 100%. Prints what it saw. OUTDIR, the
recovery's output folder, is emptied before and removed after a run that passed.
    progress_in_terminal.py OUTDIR COMMAND..."""
import fcntl
import os
import pty
import re
import shutil
import struct
import sys
import termios

out_dir, command = sys.argv[1], sys.argv[2:]
shutil.rmtree(out_dir, ignore_errors=True)
pid, terminal = pty.fork()
if pid == 0:
    os.execv(command[0], command)
# A terminal of 40 rows and 120 columns: room for the file's name on the bar.
fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))

output = b""
while True:
    try:
        chunk = os.read(terminal, 65536)
    except OSError:  # the command ended and closed the terminal
        break
    if not chunk:
        break
    output += chunk
_, raw = os.waitpid(pid, 0)
status = os.waitstatus_to_exitcode(raw)
text = output.decode("utf-8", "replace")

frame = re.compile(r"^\[[#.]+\] +(\d+)% (\S+)")
frames = []
for piece in re.split(r"[\r\n]", text):
    found = frame.match(piece)
    if found:
        frames.append((int(found.group(1)), found.group(2), piece.rstrip()))
numbers = [n for n, _, _ in frames]
copying = sorted({n for n, phase, _ in frames if phase == "recovering"})
problems = []
if status != 0:
    problems.append(f"exit status {status}")
if not frames:
    problems.append("no progress bar")
elif numbers[-1] != 100:
    problems.append(f"the last frame says {numbers[-1]}%")
for before, after in zip(numbers, numbers[1:]):
    if after < before:
        problems.append(f"the number went down from {before}% to {after}%")
        break
if len(copying) < 3:
    problems.append(f"the bar hardly moved while copying: {copying}")
print(f"{len(frames)} frames, {len(copying)} different numbers while copying: {copying[:5]} ... {copying[-5:]}")
for _, _, line in frames[:: max(1, len(frames) // 8)]:
    print("  " + line)
if problems:
    print("FAIL: " + "; ".join(problems))
    print(text[-3000:])
    sys.exit(1)
shutil.rmtree(out_dir, ignore_errors=True)
