#!/usr/bin/env python3
"""Decides whose fault a fuzz finding is: ours (engines/, src/, or the fuzz target itself
in tests/) or the library side (libtsk and the libraries it loads), which we cannot patch.

  classify_finding.py FUZZER INPUT ROOT

Replays INPUT with FUZZER (the sanitizer options come from the environment) and prints
"ours", "libtsk" or "none" (did not reproduce) on the first line, then the lines that
decided it. The frame that decides is the one where the fault lies, not the first one
outside the sanitizers: the sanitizers, libFuzzer, the C and C++ runtimes and the
standard headers inlined into a caller are passed over, so a fault inside memcpy or
std::vector is charged to the code that called it.
  - crash or sanitizer report: the innermost such frame of the report's first stack;
  - out of memory: the frame that asked for the memory (the stack of the allocation
    that passed the limit, or the largest live allocations when the total passed it);
  - leak: the frame that allocated each leaked block;
  - time-out: where the time goes, sampled by stopping the input at several moments.
"""
import os
import re
import subprocess
import sys

FRAME = re.compile(r"^\s+#\d+ 0x[0-9a-f]+ (?P<rest>.*?)(?: \(BuildId: [0-9a-f]+\))?$")
# Where a frame's code is: "(module+0xoffset)" without debug information.
MODULE = re.compile(r"^(?:in (?P<func>.*) )?\((?P<module>[^()]*)\+0x[0-9a-f]+\)$")

RUNTIME_FUNCS = ("__asan", "__ubsan", "__lsan", "__sanitizer", "__interceptor", "fuzzer::",
                 "__libc_start", "_start", "operator new", "operator delete")
RUNTIME_FILES = ("compiler-rt/", "/sanitizer_common/", "/include/c++/", "/usr/include/", "csu/",
                 "sysdeps/", "libFuzzer/")
RUNTIME_MODULES = ("libc.so", "libstdc++.so", "libgcc_s.so", "libm.so", "ld-linux", "libpthread.so")
OUR_FOLDERS = ("engines", "src", "tests")

# Seconds after which a time-out input is stopped, once each, to see where it is.
TIMEOUT_SAMPLES = (4, 9, 20)


def owner_of(line, root, fuzzer):
    """'ours', 'libtsk', or None for a runtime frame (or no frame at all)."""
    m = FRAME.match(line)
    if not m:
        return None
    rest = m.group("rest")
    mod = MODULE.match(rest)
    if mod:
        func, module, source = mod.group("func") or "", mod.group("module"), None
    elif rest.startswith("in "):
        func, _, source = rest[3:].rpartition(" ")
        module = None
    else:
        return None  # "(<unknown module>)"
    if func.startswith(RUNTIME_FUNCS) or func in ("malloc", "calloc", "realloc", "free", "main"):
        return None
    if source:
        path = os.path.normpath(re.sub(r"(:\d+)+$", "", source))
        if any(part in path for part in RUNTIME_FILES):
            return None
        if any(path.startswith(os.path.join(root, d) + os.sep) for d in OUR_FOLDERS):
            return "ours"
        return "libtsk"
    if os.path.basename(module).startswith(RUNTIME_MODULES):
        return None
    # The fuzz target's own code has debug information; a bare address in it is ours.
    return "ours" if fuzzer and os.path.realpath(module) == os.path.realpath(fuzzer) else "libtsk"


def stacks_after(lines, start_pattern):
    """The stacks that begin right after each line matching start_pattern (in order)."""
    found, current, collecting = [], None, False
    for line in lines:
        if re.search(start_pattern, line):
            current, collecting = [], True
            found.append(current)
            continue
        if collecting:
            if FRAME.match(line):
                current.append(line)
            elif current:  # the stack has ended
                collecting = False
    return found


def deciding_frame(stack, root, fuzzer):
    for line in stack:
        owner = owner_of(line, root, fuzzer)
        if owner:
            return owner, line.strip()
    return None, None


ERROR = re.compile(r"ERROR: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer|libFuzzer)|runtime error:|"
                   r"written outside the save directory")


def classify_log(log, root, fuzzer=None):
    """Classifies one replay's output (not a time-out). Returns (kind, explanation lines)."""
    lines = log.splitlines()
    errors = [l for l in lines if ERROR.search(l)]
    if not errors:
        return "none", []
    first = errors[0].strip()
    if "written outside the save directory" in first:
        return "ours", [first]
    if "LeakSanitizer" in first:
        leaks = stacks_after(lines, r"leak of \d+ byte")
        decided = [deciding_frame(s, root, fuzzer) for s in leaks]
        return pick(decided, first)
    if "out-of-memory (used:" in first:
        # The total passed the limit: libFuzzer lists the largest live allocations.
        blocks = stacks_after(lines, r"\d+ byte\(s\) \([\d.]+%\) in \d+ allocation\(s\)")
        if not blocks:
            return "libtsk", [first, "no allocation stack in the report: not attributable"]
        return pick([deciding_frame(blocks[0], root, fuzzer)], first)
    stack = stacks_after(lines, re.escape(errors[0]))
    if not stack or not stack[0]:
        # UBSan prints the stack after a line of its own; take the first stack at all.
        stack = [[l for l in lines if FRAME.match(l)]]
    return pick([deciding_frame(stack[0], root, fuzzer)], first)


def pick(decided, first):
    """Ours when any deciding frame is ours."""
    explained = [first] + [f"  decided by: {line}" for _, line in decided if line]
    if any(owner == "ours" for owner, _ in decided):
        return "ours", explained
    if not any(owner for owner, _ in decided):
        return "libtsk", explained + ["  no frame outside the runtimes: not attributable"]
    return "libtsk", explained


def classify_timeout(samples, root, fuzzer=None):
    """Where the time goes: ours when most stopped moments are in our code."""
    owners, explained = [], []
    for log in samples:
        lines = log.splitlines()
        stack = stacks_after(lines, r"ERROR: libFuzzer: timeout")
        if not stack:
            continue  # it finished before this moment
        owner, line = deciding_frame(stack[0], root, fuzzer)
        owners.append(owner)
        explained.append(f"  stopped in: {line}")
    if not owners:
        return "none", []
    first = f"time-out: {len(owners)} moment(s) sampled, {owners.count('ours')} in our code"
    return ("ours" if 2 * owners.count("ours") > len(owners) else "libtsk"), [first] + explained


def replay(fuzzer, path, timeout):
    args = [fuzzer, f"-timeout={timeout}", "-rss_limit_mb=2048", "-malloc_limit_mb=2048", path]
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          timeout=timeout * 3 + 60)
    return done.stdout


def main():
    fuzzer, path, root = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])
    log = replay(fuzzer, path, TIMEOUT_SAMPLES[-1])
    if "ERROR: libFuzzer: timeout" in log:
        samples = [replay(fuzzer, path, t) for t in TIMEOUT_SAMPLES[:-1]] + [log]
        kind, explained = classify_timeout(samples, root, fuzzer)
    else:
        kind, explained = classify_log(log, root, fuzzer)
    print(kind)
    for line in explained[:12]:
        print(line)


if __name__ == "__main__":
    main()
