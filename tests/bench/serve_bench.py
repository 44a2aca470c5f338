#!/usr/bin/env python3
"""Figures of `salvor serve`, measured against a running server (a program to run, not a
test): the time to the first screen of a 20,000-file folder (aim: within 1 s of opening
it) and until the whole folder has arrived, the server's cost per item as the user scrolls
(a page of 200 rows once the folder is whole), and the server's memory with a
1,000,000-node tree open (VmRSS of the process, which holds the plug-in and its tree),
against the same server with a 20-node tree.

  tests/bench/serve_bench.py BUILD_DIR [--nodes N]     (BUILD_DIR: e.g. build/native)
"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration", "web"))
from serve_harness import Serve  # noqa: E402


def scenario(path, folders, files_per_folder):
    with open(path, "w") as f:
        f.write('result 1\nelement type=1 id=1 name="C:"\n')
        next_id = 2
        for d in range(folders):
            folder = next_id
            f.write(f'element type=2 id={folder} parent=0 volume=1 name="dir{d:05d}"\n')
            next_id += 1
            for i in range(files_per_folder):
                f.write(f'element type=4 id={next_id} parent={folder} volume=1 size={i * 7 % 100000} '
                        f'name="f{i:06d}.dat" created="07.03.2015 14:05:09"\n')
                next_id += 1


def memory_kib(pid):
    facts = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                facts[key] = int(value.split()[0])
    return facts


def open_folder(s, name):
    s.open_and_answer()
    volume = s.get("/api/folders", {"id": 1}).json()["folders"][0]
    return s.folder_named(volume["id"], name)


def main():
    build = sys.argv[1]
    nodes = int(sys.argv[sys.argv.index("--nodes") + 1]) if "--nodes" in sys.argv else 1_000_000
    salvor = os.path.join(build, "bin", "salvor")
    engine = os.path.join(build, "engines", "scripted", "libkqdemo.so")
    with tempfile.TemporaryDirectory(prefix="serve-bench-") as work:
        many = os.path.join(work, "many.scn")
        scenario(many, 1, 20000)
        s = Serve(salvor, engine, many)
        try:
            folder = open_folder(s, "dir00000")
            started = time.perf_counter()
            first = s.get("/api/items", {"id": folder["id"], "limit": 200}).json()
            first_screen = time.perf_counter() - started
            while not s.get("/api/items", {"id": folder["id"], "limit": 1}).json()["complete"]:
                time.sleep(0.05)
            whole = time.perf_counter() - started
            pages = []
            body_bytes = 0
            for offset in range(0, 20000, 200):
                t = time.perf_counter()
                answer = s.get("/api/items", {"id": folder["id"], "offset": offset, "limit": 200,
                                              "sort": "name", "order": "desc"})
                pages.append(time.perf_counter() - t)
                body_bytes += len(answer.body)
        finally:
            s.stop()
        print(f"20,000-file folder: first screen ({len(first['rows'])} rows) after {first_screen * 1000:.0f} ms "
              f"(aim: 1000 ms); all files arrived after {whole:.1f} s")
        print(f"scrolling: a page of 200 rows sorted by name takes {statistics.median(pages) * 1000:.1f} ms median "
              f"({statistics.median(pages) / 200 * 1e6:.1f} us per item, {body_bytes / 20000:.0f} bytes of JSON per item)")

        small = os.path.join(work, "small.scn")
        scenario(small, 4, 4)
        s = Serve(salvor, engine, small)
        try:
            open_folder(s, "dir00000")
            base = memory_kib(s.process.pid)
        finally:
            s.stop()
        big = os.path.join(work, "big.scn")
        per_folder = 1000
        scenario(big, max(1, nodes // (per_folder + 1)), per_folder)
        s = Serve(salvor, engine, big)
        try:
            t = time.perf_counter()
            folder = open_folder(s, "dir00000")
            parsed = time.perf_counter() - t
            after_parse = memory_kib(s.process.pid)
            s.all_items(folder["id"])
            s.get("/api/folders", {"id": folder["parent"]})
            browsed = memory_kib(s.process.pid)
        finally:
            s.stop()
        print(f"memory: {nodes:,}-node tree open (parsed in {parsed:.1f} s): VmRSS {after_parse['VmRSS'] / 1024:.0f} MiB; "
              f"after listing a folder of {per_folder} files and the volume's {nodes // (per_folder + 1)} folders: "
              f"{browsed['VmRSS'] / 1024:.0f} MiB (peak {browsed['VmHWM'] / 1024:.0f} MiB); "
              f"with a 20-node tree: {base['VmRSS'] / 1024:.0f} MiB")


if __name__ == "__main__":
    main()
