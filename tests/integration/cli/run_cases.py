#!/usr/bin/env python3
"""Runs one case of the salvor command's table (cases.txt, whose head says what each key
checks) and says what did not hold.
    run_cases.py TABLE CASE --salvor PATH --cases DIR --build DIR --engine PATH
                 [--tsk-engine PATH] [--tsk-images DIR] [--emulator PATH]
    run_cases.py TABLE --list      the names of the cases, one a line"""
import argparse
import fnmatch
import glob
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

REPEATABLE = {"row", "hashed", "json", "absent", "needs"}
FLAGS = {"no-report", "no-raw-escape"}


def read_table(path):
    cases, order, case = {}, [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("["):
                name = line.strip().strip("[]")
                if name in cases:
                    sys.exit(f"{path}:{number}: a second case [{name}]")
                case = cases[name] = {key: [] for key in REPEATABLE}
                order.append(name)
                continue
            if case is None:
                sys.exit(f"{path}:{number}: a check before the first [case]")
            key, _, value = line.partition(" ")
            value = value.strip()
            if key in REPEATABLE:
                case[key].append(value)
            elif key in FLAGS:
                case[key] = True
            elif key in case:
                sys.exit(f"{path}:{number}: '{key}' twice in one case")
            else:
                case[key] = value
    return cases, order


def output_regex(pattern):
    # An unescaped $ at the end means the end of the output, not "before a last line end".
    if pattern.endswith("$") and not pattern.endswith("\\$"):
        pattern = pattern[:-1] + r"\Z"
    return re.compile(pattern, re.DOTALL)


JSON_TYPES = ((bool, "BOOLEAN"), (int, "NUMBER"), (float, "NUMBER"), (str, "STRING"), (list, "ARRAY"),
              (dict, "OBJECT"))


def json_member(document, path):
    want_type = path.endswith("@type")
    value = document
    for member in path.removesuffix("@type").split("."):
        value = value[int(member)] if isinstance(value, list) else value[member]
    if want_type:
        return "NULL" if value is None else next(name for kind, name in JSON_TYPES if isinstance(value, kind))
    if value is True or value is False:
        return "ON" if value else "OFF"
    if value is None:
        return ""
    if isinstance(value, (dict, list)):
        return json.dumps(value)
    return str(value)


def found_below(root, name_glob):
    return [os.path.join(d, n) for d, _, names in os.walk(root) for n in names if fnmatch.fnmatch(n, name_glob)]


def everything_below(root):
    for d, dirs, names in os.walk(root):
        for n in dirs + names:
            yield os.path.join(d, n)


def run_case(case, places, emulator):
    def fill(text, escape=lambda value: value):
        for key, value in places.items():
            text = text.replace(key, escape(value))
        return text

    def fill_regex(text):
        # A path stands for itself in a pattern, whatever characters it holds.
        return fill(text, re.escape)

    problems = []
    env = dict(os.environ)
    if "env" in case:
        # Under Wine a Windows program sees / as Z:.
        env["SALVOR_SCRIPTED_ENV"] = ("Z:" if emulator else "") + fill(case["env"])
    clean = fill(case.get("clean", ""))
    if clean:
        shutil.rmtree(clean, ignore_errors=True)
    program = fill(case.get("program", places["@SALVOR@"]))
    command = [program] + [fill(a) for a in shlex.split(case.get("run", ""))]
    if emulator:
        command = [emulator] + command
    temp = None
    if "temp-left" in case and not emulator:
        temp = clean + "-temp"
        shutil.rmtree(temp, ignore_errors=True)
        os.makedirs(temp)
        env["TMPDIR"] = temp
    mirror = None
    if "unwritable" in case:
        # Root writes anywhere, so as root the command runs as nobody, with a temporary and
        # a state folder of its own.
        unwritable = fill(case["unwritable"])
        if os.getuid() == 0:
            mirror, command, unwritable, clean = as_nobody(command, unwritable, clean)
        os.makedirs(unwritable, exist_ok=True)
        os.chmod(unwritable, 0o555)
        if os.getuid() == 0:
            home = unwritable + "-home"
            shutil.rmtree(home, ignore_errors=True)
            os.makedirs(home)
            os.chmod(home, 0o777)
            env["TMPDIR"] = env["XDG_STATE_HOME"] = home
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command

    run = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = run.stdout.decode("utf-8", "replace")
    text = (out + run.stderr.decode("utf-8", "replace")).replace("\r\n", "\n")

    if str(run.returncode) != case.get("status", "0"):
        problems.append(f"exit status {run.returncode}, expected {case.get('status', '0')}")
    if "expect" in case and not output_regex(fill_regex(case["expect"])).search(text):
        problems.append(f"the output does not match '{case['expect']}'")
    if re.search("terminate called|Segmentation|Aborted|stack trace", text):
        problems.append("the command crashed")
    if case["json"]:
        try:
            document = json.loads(out)
        except ValueError as error:
            document = None
            problems.append(f"the output is not JSON: {error}")
        for check in case["json"] if document is not None else []:
            path, _, expected = check.partition("=")
            try:
                value = json_member(document, path)
            except (KeyError, IndexError, ValueError, TypeError):
                problems.append(f"{path}: no such member")
                continue
            if value != expected:
                problems.append(f"{path} is '{value}', expected '{expected}'")
    for path in case["absent"]:
        if os.path.lexists(fill(path)):
            problems.append(f"{fill(path)} exists: the run wrote outside its output folder")
    if "confined" in case:
        root, _, allowed = fill(case["confined"]).partition("|")
        for path in everything_below(root):
            if path != allowed and not path.startswith(allowed):
                problems.append(f"{path} lies outside {allowed}")
        if not any(os.path.isfile(p) for p in everything_below(allowed)):
            problems.append(f"nothing was written below {allowed}")
    if temp is not None:
        left = os.listdir(temp)
        if len(left) != int(case["temp-left"]):
            problems.append(f"the run left {len(left)} entries in its temporary folder, expected {case['temp-left']}: {left}")
        shutil.rmtree(temp, ignore_errors=True)
    if "no-raw-escape" in case and "\x1b" in text:
        problems.append("the output holds a raw escape character")
    if clean:
        for path in found_below(clean, ".salvor-report-*"):
            problems.append(f"the report's working file was left: {path}")
    if "no-report" in case:
        for path in found_below(clean, "salvor-report*.csv"):
            problems.append(f"a report was written: {path}")
    if "report" in case:
        problems += report_problems(case, clean, fill, fill_regex)
    if mirror:
        shutil.rmtree(mirror, ignore_errors=True)
    return problems, text


def as_nobody(command, unwritable, clean):
    """nobody may not reach a build inside a home of mode 0700 (a clone in /root): the
    command, its libraries and the files it is given are copied into a fresh folder of /tmp
    open to every user, and every path below the case's folder names its copy there."""
    case_dir = os.path.dirname(unwritable)
    mirror = tempfile.mkdtemp(prefix="salvor-as-nobody-", dir="/tmp")
    os.chmod(mirror, 0o755)
    os.makedirs(os.path.join(mirror, "bin"))
    program = command[0]
    for library in [program] + glob.glob(os.path.join(glob.escape(os.path.dirname(program)), "*.so")):
        shutil.copy2(library, os.path.join(mirror, "bin"))
    mapped = [os.path.join(mirror, "bin", os.path.basename(program))]
    for n, arg in enumerate(command[1:], 1):
        if arg.startswith(case_dir + "/"):
            copy = os.path.join(mirror, "case", arg[len(case_dir) + 1:])
        elif os.path.isabs(arg) and os.path.isfile(arg):
            copy = os.path.join(mirror, "files", str(n), os.path.basename(arg))
        else:
            copy = arg
        if copy != arg and os.path.isfile(arg):
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copy2(arg, copy)
        mapped.append(copy)
    os.makedirs(os.path.join(mirror, "case"), exist_ok=True)

    def below_mirror(path):
        return os.path.join(mirror, "case", path[len(case_dir) + 1:]) if path.startswith(case_dir + "/") else path

    return mirror, mapped, below_mirror(unwritable), below_mirror(clean)


def report_problems(case, clean, fill, fill_regex):
    reports = glob.glob(os.path.join(glob.escape(clean), fill(case["report"])))
    if len(reports) != 1:
        return [f"{len(reports)} reports match {case['report']}; below {clean}: {list(everything_below(clean))}"]
    with open(reports[0], encoding="utf-8", newline="") as f:
        lines = f.read().replace("\r\n", "\n").split("\n")
    problems = []
    for row in case["row"]:
        if not any(re.fullmatch(fill_regex(row), line) for line in lines):
            problems.append(f"no row of {reports[0]} matches '{row}'")
    for pattern in case["hashed"]:
        hashed = glob.glob(os.path.join(glob.escape(clean), fill(pattern)))
        if not hashed:
            problems.append(f"no recovered file matches {pattern}")
        for path in hashed:
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            name = os.path.basename(path)
            if not any(("/" + name + "," in line or "\\" + name + "," in line) and line.endswith("," + digest)
                       for line in lines):
                problems.append(f"no row for {name} ends in its SHA-256 {digest}")
    if problems:
        problems.append("the report:\n" + "\n".join(lines))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    for option in ("--salvor", "--cases", "--build", "--engine", "--engine-without-hash", "--portable-engine", "--tsk-engine", "--tsk-images",
                   "--emulator"):
        parser.add_argument(option, default="")
    options = parser.parse_args()
    cases, order = read_table(options.table)
    if options.list:
        print("\n".join(order))
        return 0
    if options.case not in cases:
        sys.exit(f"{options.table} has no case [{options.case}]")
    places = {
        "@FIXTURES@": os.path.join(os.path.dirname(os.path.abspath(options.table)), "fixtures"),
        "@CASES@": options.cases, "@BUILD@": options.build, "@ENGINE@": options.engine,
        "@ENGINE_WITHOUT_HASH@": options.engine_without_hash,
        "@PORTABLE_ENGINE@": options.portable_engine,
        "@TSK_ENGINE@": options.tsk_engine, "@TSK_IMAGES@": options.tsk_images, "@SALVOR@": options.salvor, "@D100@": "d" * 100,
    }
    problems, text = run_case(cases[options.case], places, options.emulator)
    if problems:
        print(f"[{options.case}]: " + "\n".join(problems))
        print("the output:\n" + text)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
