#!/usr/bin/env python3
"""Reads the tables of built modules and checks them against the project's rules.

  exports  MODULE LIST       the module exports exactly the names of LIST (a PE DLL through
                             objdump -p, an ELF shared object through nm -D --defined-only)
  imports  DIR               every .dll and .exe in DIR imports from Windows system DLLs only
  elf-flags MODULE FLAG...   the ELF module's dynamic section has these flags (SYMBOLIC, NODELETE)
"""
import os
import re
import subprocess
import sys

# What a Windows system provides; the C++ runtime, libgcc and the thread library are
# linked statically, so their DLLs must never appear here.
SYSTEM_DLLS = {
    "kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "oleaut32.dll", "ole32.dll",
    "gdi32.dll", "shell32.dll", "dbghelp.dll", "version.dll", "shlwapi.dll", "bcrypt.dll", "ntdll.dll",
}


def run(tool, *args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def objdump():
    return os.environ.get("SALVOR_OBJDUMP", "i686-w64-mingw32-objdump")


def is_pe(path):
    with open(path, "rb") as f:
        return f.read(2) == b"MZ"


def listed_names(list_file):
    names = []
    with open(list_file, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                names.append(line)
    return names


def pe_exports(path):
    text = run(objdump(), "-p", path)
    names = []
    in_table = False
    for line in text.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_table = True
            continue
        if in_table:
            m = re.match(r"^\s+\[\s*\d+\]\s+(\S+)\s*$", line)
            if not m:
                break
            names.append(m.group(1))
    if "The Export Tables" not in text and names:
        raise SystemExit(f"{path}: names without an export table?")
    return names


def elf_exports(path):
    names = []
    for line in run("nm", "-D", "--defined-only", path).splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.append(parts[2].split("@")[0])
    return names


def pe_imports(path):
    return [m.group(1) for m in re.finditer(r"DLL Name:\s*(\S+)", run(objdump(), "-p", path))]


def check_exports(module, list_file):
    want = listed_names(list_file)
    have = pe_exports(module) if is_pe(module) else elf_exports(module)
    problems = []
    if len(set(want)) != len(want):
        problems.append(f"{list_file} names a function twice")
    for n in sorted(set(want) - set(have)):
        problems.append(f"listed but not exported: {n}")
    for n in sorted(set(have) - set(want)):
        problems.append(f"exported but not listed: {n}")
    report(f"{os.path.basename(module)} exports {len(have)} name(s), {len(want)} listed", problems)


def check_imports(directory):
    modules = sorted(f for f in os.listdir(directory) if f.lower().endswith((".dll", ".exe")))
    if not modules:
        raise SystemExit(f"no .dll or .exe in {directory}")
    problems = []
    for name in modules:
        path = os.path.join(directory, name)
        imports = pe_imports(path)
        if not imports:
            problems.append(f"{name}: no import table read")
        for dll in imports:
            if dll.lower() not in SYSTEM_DLLS:
                problems.append(f"{name} imports {dll}")
    report(f"{len(modules)} module(s) in {directory}: {', '.join(modules)}", problems)


def check_elf_flags(module, flags):
    lines = run("readelf", "-d", module)
    problems = [f"dynamic section lacks {flag}" for flag in flags if not re.search(rf"\b{flag}\b", lines)]
    report(f"{os.path.basename(module)} dynamic flags", problems)


def report(summary, problems):
    print(summary)
    for p in problems:
        print("  FAIL:", p)
    if problems:
        sys.exit(1)


def main(argv):
    if len(argv) >= 3 and argv[0] == "exports":
        check_exports(argv[1], argv[2])
    elif len(argv) == 2 and argv[0] == "imports":
        check_imports(argv[1])
    elif len(argv) >= 3 and argv[0] == "elf-flags":
        check_elf_flags(argv[1], argv[2:])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
