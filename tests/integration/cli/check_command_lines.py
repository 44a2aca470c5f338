#!/usr/bin/env python3
"""Runs every command line of a table and checks its exit status and the first line it
prints (standard output and error together).
    check_command_lines.py TABLE WORKDIR ENGINE SALVOR [EMULATOR...]
Each row of TABLE is "STATUS | FIRST LINE | ARGUMENTS": the first line is a regular
expression that must match the whole line; the arguments are split as a shell would,
with @DIR@ standing for WORKDIR and @ENGINE@ for ENGINE. The commands run in WORKDIR."""
import re
import shlex
import subprocess
import sys

table, work, engine, command = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
failures = 0
rows = 0
with open(table, encoding="utf-8") as f:
    for number, row in enumerate(f, 1):
        row = row.strip()
        if not row or row.startswith("#"):
            continue
        status_text, first_line, arguments = (part.strip() for part in row.split("|", 2))
        args = [a.replace("@DIR@", work).replace("@ENGINE@", engine) for a in shlex.split(arguments)]
        run = subprocess.run(command + args, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=60)
        text = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
        first = text.split("\n", 1)[0]
        rows += 1
        problems = []
        if run.returncode != int(status_text):
            problems.append(f"exit status {run.returncode}, expected {status_text}")
        if not re.fullmatch(first_line.replace("@DIR@", re.escape(work)), first):
            problems.append(f"first line {first!r} does not match {first_line!r}")
        if problems:
            failures += 1
            print(f"{table}:{number}: salvor {arguments}: " + "; ".join(problems))
            print("  " + text[:2000].replace("\n", "\n  "))
print(f"{rows - failures} passed, {failures} failed")
sys.exit(1 if failures or rows == 0 else 0)
