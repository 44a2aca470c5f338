#!/usr/bin/env python3
"""The serve API against a running server: who may talk to it, the browse answers (tree,
paged folder contents, details, previews), forms, and recoveries checked on disk.

Environment: SALVOR (the command), SCRIPTED_ENGINE, TSK_ENGINE, FIXTURES (make_fixtures.py's
folder)."""
import csv
import io
import os
import shutil
import socket
import stat
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image
from serve_harness import FIXTURES, SALVOR, SCRIPTED, TSK, Serve, fixture, sha256



class Access(unittest.TestCase):
    """Requests without the token, with a wrong one, under a foreign Host, or changes from
    another origin are refused; the token becomes a strict cookie."""

    @classmethod
    def setUpClass(cls):
        cls.serve = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))

    @classmethod
    def tearDownClass(cls):
        cls.serve.stop()

    def test_refusals(self):
        s = self.serve
        cases = [
            ("no token", lambda: s.get("/api/state", cookie=False)),
            ("no token for the page", lambda: s.get("/", cookie=False)),
            ("wrong token in the URL", lambda: s.get("/", {"token": "0" * 64}, cookie=False)),
            ("wrong token in the cookie", lambda: s.get("/api/state", cookie=False,
                                                         headers={"Cookie": s.cookie_name + "=" + "1" * 64})),
            ("the token in the URL of an API call", lambda: s.get("/api/state", {"token": s.token}, cookie=False)),
            ("foreign Host (DNS rebinding)", lambda: s.get("/api/state", host=f"attacker.example:{s.port}")),
            ("Host with another port", lambda: s.get("/api/state", host=f"127.0.0.1:{s.port + 1}")),
            ("cross-origin POST", lambda: s.post("/api/recover/cancel", {}, origin="http://attacker.example")),
            ("POST without Origin", lambda: s.post("/api/recover/cancel", {}, origin="")),
            ("POST of a form", lambda: s.post("/api/recover/cancel", "a=1", content_type="application/x-www-form-urlencoded")),
            ("PUT", lambda: s.request("PUT", "/api/state", headers={"Origin": s.origin})),
        ]
        for what, send in cases:
            with self.subTest(what):
                self.assertEqual(send().status, 403)

    def test_entry_sets_a_strict_cookie(self):
        s = self.serve
        answer = s.get("/", {"token": s.token}, cookie=False)
        self.assertEqual(answer.status, 303)
        self.assertEqual(answer.header("Location"), "/")
        cookie = answer.header("Set-Cookie")
        self.assertIn(f"salvor_token_{s.port}={s.token}", cookie)
        self.assertIn("HttpOnly", cookie)
        self.assertIn("SameSite=Strict", cookie)
        page = s.get("/")
        self.assertEqual(page.status, 200)
        self.assertIn(b'<script type="module" src="/app.js">', page.body)
        self.assertEqual(page.header("Content-Security-Policy").split(";")[0], "default-src 'self'")
        self.assertEqual(page.header("X-Content-Type-Options"), "nosniff")
        self.assertEqual(s.get("/app.js").header("Content-Type"), "text/javascript; charset=utf-8")
        self.assertEqual(s.get("/no-such-file.js").status, 404)
        self.assertEqual(s.get("/icon_106.ico").status, 200)

    def test_listens_on_loopback_only(self):
        # An address of this machine that is not loopback, if it has one.
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            probe.connect(("192.0.2.1", 9))
            address = probe.getsockname()[0]
        except OSError:
            address = None
        finally:
            probe.close()
        if not address or address.startswith("127."):
            self.skipTest("no address besides loopback")
        with self.assertRaises(OSError):
            socket.create_connection((address, self.serve.port), timeout=2).close()

    def test_hostile_names_come_as_text(self):
        s = self.serve
        s.open_and_answer()
        volume = s.get("/api/folders", {"id": 1}).json()["folders"][0]
        folder = s.folder_named(volume["id"], "<b onclick=alert(4)>bold")
        names = sorted(r["name"] for r in s.all_items(folder["id"]))
        self.assertEqual(names, sorted(['<img src=x onerror=alert(1)>.txt', '"><script>alert(2)</script>',
                                        'bell\x07\x1b[2J\n.txt', 'evil\u202egnp.exe']))
        deleted = s.all_items(folder["id"], deleted=1)
        self.assertEqual([r["name"] for r in deleted], ['bell\x07\x1b[2J\n.txt'])
        # A file that holds markup is never served as a picture (nor as a page).
        markup = [r for r in s.all_items(folder["id"]) if r["name"].startswith("<img")][0]
        self.assertEqual(s.get("/api/preview/image", {"id": markup["id"]}).status, 415)
        self.assertEqual(bytes.fromhex(s.get("/api/preview/hex", {"id": markup["id"]}).json()["hex"]), b"<scri")

    def test_bad_requests(self):
        s = self.serve
        s.open_and_answer()
        cases = [
            ("/api/folders", {"id": "x"}, 400), ("/api/folders", {"id": "-1"}, 400),
            ("/api/folders", {"id": "99999"}, 404), ("/api/items", {"id": "99999"}, 404),
            ("/api/items", {"id": "2", "sort": "evil"}, 400), ("/api/details", {}, 400),
            ("/api/details", {"id": "123456789"}, 404), ("/api/preview/hex", {"id": "2"}, 404),
            ("/api/folders", {"id": "123456789012345678901234"}, 400),
        ]
        for path, params, status in cases:
            with self.subTest(path=path, params=params):
                self.assertEqual(s.get(path, params).status, status)
        self.assertEqual(s.post("/api/open", "not json").status, 400)
        self.assertEqual(s.post("/api/forms/answer", {"form": 999, "command": 131}).status, 404)
        self.assertEqual(s.post("/api/recover", {"ids": [424242], "out": "/tmp"}).status, 404)
        self.assertEqual(s.post("/api/open", {"path": fixture("many.scn")}).status, 409)


class Browse(unittest.TestCase):
    """A real FAT image through the Sleuth Kit engine: the tree on demand with the deleted
    file marked, details, the plug-in's text preview, and the picture preview."""

    @classmethod
    def setUpClass(cls):
        if not TSK:
            raise unittest.SkipTest("no Sleuth Kit engine in this build")
        cls.serve = Serve(SALVOR, TSK)
        cls.out = tempfile.TemporaryDirectory(prefix="serve-out-")

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "serve"):
            cls.serve.stop()
            cls.out.cleanup()

    def setUp(self):
        s = self.serve
        if s.state()["phase"] == "idle":
            self.assertEqual(s.post("/api/open", {"path": "relative/no-such.img"}).status, 404)
            state = s.open_and_answer(fixture("fat.img"))
            self.assertEqual(state["phase"], "ready", state)
        self.volume = s.get("/api/folders", {"id": 1}).json()["folders"][0]

    def test_tree_and_details(self):
        s = self.serve
        self.assertEqual(self.volume["kind"], "volume")
        tops = {f["name"]: f for f in s.get("/api/folders", {"id": self.volume["id"]}).json()["folders"]}
        self.assertLessEqual({"DOCS", "PICS"}, set(tops))
        self.assertTrue(tops["PICS"]["hasFolders"])
        self.assertEqual([f["name"] for f in s.get("/api/folders", {"id": tops["PICS"]["id"]}).json()["folders"]], ["SUB"])
        docs = {r["name"]: r for r in s.all_items(tops["DOCS"]["id"])}
        self.assertTrue(docs["readme.txt"]["deleted"] is False)
        gone = [r for r in docs.values() if r["deleted"]]
        self.assertEqual(len(gone), 1, docs)
        self.assertIn("DELETED", gone[0]["attributes"])
        details = s.get("/api/details", {"id": docs["readme.txt"]["id"]}).json()
        text = [v for v in details["views"] if v["kind"] == "text"]
        self.assertEqual(text[0]["text"], "hello from salvor\n" * 20)
        table = [v for v in details["views"] if v["kind"] == "table"][0]
        self.assertIn(["Size, bytes:", "360"], table["rows"])
        source = s.get("/api/details", {"id": 1}).json()["views"][0]
        self.assertEqual(source["rows"][0], ["File name", fixture("fat.img")])

    def test_previews(self):
        s = self.serve
        pics = s.folder_named(self.volume["id"], "PICS")
        dot = [r for r in s.all_items(pics["id"]) if r["name"] == "dot.png"][0]
        picture = s.get("/api/preview/image", {"id": dot["id"]})
        self.assertEqual(picture.status, 200)
        # Made anew by the server, never the file's own bytes.
        self.assertEqual(picture.header("Content-Type"), "image/jpeg")
        self.assertEqual(picture.header("X-Content-Type-Options"), "nosniff")
        self.assertEqual(picture.header("X-Salvor-Picture"), "whole")
        with Image.open(io.BytesIO(picture.body)) as shown, Image.open(fixture("expected-dot.png")) as original:
            self.assertEqual((shown.format, shown.size), ("JPEG", (120, 80)))
            self.assertLess(max(abs(a - b) for a, b in zip(shown.convert("RGB").getpixel((60, 40)),
                                                           original.convert("RGB").getpixel((60, 40)))), 16)
        rand = [r for r in s.all_items(self.volume["id"]) if r["name"] == "rand.bin"][0]
        self.assertEqual(s.get("/api/preview/image", {"id": rand["id"]}).status, 415)
        hexed = s.get("/api/preview/hex", {"id": rand["id"]}).json()
        with open(fixture("expected-rand.bin"), "rb") as f:
            expected = f.read()
        self.assertEqual(hexed["length"], len(expected))
        self.assertEqual(bytes.fromhex(hexed["hex"]), expected[: hexed["shown"]])
        # The private folder: 0700 while the server runs, empty between previews but for its marker.
        folders = [d for d in os.listdir(s.temp.name) if d.startswith("salvor-serve-")]
        self.assertEqual(len(folders), 1)
        private = os.path.join(s.temp.name, folders[0])
        self.assertEqual(stat.S_IMODE(os.stat(private).st_mode), 0o700)
        # Nothing but the marker that lets a later run remove it, should the server be killed.
        self.assertEqual(os.listdir(private), ["running.pid"])

    def test_previews_take_turns(self):
        # Previews asked at once wait for each other; none is refused as if a recovery ran.
        s = self.serve
        docs = s.folder_named(self.volume["id"], "DOCS")
        sub = s.folder_named(s.folder_named(self.volume["id"], "PICS")["id"], "SUB")
        files = [r for r in s.all_items(docs["id"]) + s.all_items(sub["id"]) if not r["deleted"]]
        answers = {}
        threads = [threading.Thread(target=lambda r=r: answers.__setitem__(r["name"], s.get("/api/preview/hex", {"id": r["id"]})))
                   for r in files]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(len(answers), 3)
        for name, answer in answers.items():
            with self.subTest(name):
                self.assertEqual(answer.status, 200, answer.body)
                with open(fixture("expected-" + name), "rb") as f:
                    self.assertEqual(bytes.fromhex(answer.json()["hex"]), f.read())

    def test_recover_a_selection(self):
        s = self.serve
        docs = s.folder_named(self.volume["id"], "DOCS")
        pics = s.folder_named(self.volume["id"], "PICS")
        files = {r["name"]: r for r in s.all_items(docs["id"])}
        ids = [files["readme.txt"]["id"], files["notes.txt"]["id"], pics["id"]]
        out = os.path.join(self.out.name, "run")
        self.assertTrue(s.post("/api/output/check", {"path": out}).json()["ok"])
        self.assertEqual(s.post("/api/recover", {"ids": ids, "out": out}).status, 200)
        done = s.wait(lambda st: not st["recovering"] and st["lastRecovery"], "end of the recovery")["lastRecovery"]
        self.assertEqual(done["ending"], "finished", done)
        self.assertEqual(done["recovered"], 4, done)
        self.assertTrue(done["allWhole"], done)
        folder = done["outputFolder"]
        for name, where in (("readme.txt", "DOCS"), ("notes.txt", "DOCS"), ("dot.png", "PICS"), ("deep.txt", "PICS/SUB")):
            with self.subTest(name):
                self.assertEqual(sha256(os.path.join(folder, "WEBFAT", where, name)), sha256(fixture("expected-" + name)))
        report = s.get("/api/report")
        self.assertEqual(report.header("Content-Type"), "text/plain; charset=utf-8")
        self.assertIn(b"WEBFAT/PICS/SUB/deep.txt", report.body)
        self.assertEqual(s.get("/api/log").status, 200)


class ImageMap(unittest.TestCase):
    """An image the page opens is read through the rescue map beside it, as the command reads it."""

    def test_the_map_beside_an_opened_image(self):
        if not TSK:
            self.skipTest("no Sleuth Kit engine in this build")
        with tempfile.TemporaryDirectory(prefix="serve-map-") as folder:
            image = os.path.join(folder, "fat.img")
            shutil.copy(fixture("fat.img"), image)
            with open(image + ".map", "w") as f:
                f.write("not a map\n")
            s = Serve(SALVOR, TSK)
            try:
                refused = s.post("/api/open", {"path": image})
                self.assertEqual(refused.status, 409, refused.body)
                self.assertIn(b"map", refused.body)
                with open(image + ".map", "w") as f:
                    f.write(f"0x0 + 1\n0x0 0x{os.path.getsize(image):X} +\n")
                self.assertEqual(s.open_and_answer(image)["phase"], "ready")
            finally:
                s.stop()


class Carving(unittest.TestCase):
    """With the engine's carving asked for, files found by their content are listed and marked."""

    def test_carved_picture(self):
        if not TSK:
            self.skipTest("no Sleuth Kit engine in this build")
        s = Serve(SALVOR, TSK)
        try:
            self.assertTrue(s.state()["canCarve"])
            self.assertEqual(s.post("/api/open", {"path": fixture("carve.img"), "carve": True}).status, 200)
            self.assertEqual(s.open_and_answer()["phase"], "ready")
            volume = s.get("/api/folders", {"id": 1}).json()["folders"][0]
            carved = s.folder_named(volume["id"], "Carved files")
            pngs = s.folder_named(carved["id"], "png")
            rows = s.all_items(pngs["id"])
            self.assertEqual([r["name"] for r in rows], [f"f{(6 << 20) // 512}.png"])
            self.assertTrue(rows[0]["carved"])
            picture = s.get("/api/preview/image", {"id": rows[0]["id"]})
            self.assertEqual(picture.header("Content-Type"), "image/jpeg")
            with Image.open(io.BytesIO(picture.body)) as shown:
                self.assertEqual(shown.size, (120, 80))
            # A walked file is not marked.
            pics = s.folder_named(volume["id"], "PICS")
            self.assertFalse(s.all_items(pics["id"])[0]["carved"])
        finally:
            s.stop()

    def test_an_engine_that_cannot_carve(self):
        s = Serve(SALVOR, SCRIPTED)
        try:
            self.assertFalse(s.state()["canCarve"])
            self.assertEqual(s.post("/api/open", {"path": fixture("hostile.scn"), "carve": True}).status, 400)
            self.assertEqual(s.state()["phase"], "idle")
        finally:
            s.stop()


class Output(unittest.TestCase):
    def test_refused_outputs(self):
        with tempfile.TemporaryDirectory() as temp:
            a_file = os.path.join(temp, "file")
            open(a_file, "w").close()
            cases = [("relative", "is a full path"), (a_file, "is a file"), (os.path.join(a_file, "below"), "is a file")]
            if os.geteuid() != 0:
                locked = os.path.join(temp, "locked")
                os.mkdir(locked, 0o500)
                cases.append((os.path.join(locked, "x"), "cannot write"))
            s = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))
            try:
                s.open_and_answer()
                for path, words in cases:
                    with self.subTest(path):
                        answer = s.post("/api/output/check", {"path": path}).json()
                        self.assertFalse(answer["ok"])
                        self.assertIn(words.split()[-1], answer["words"])
                        self.assertEqual(s.post("/api/recover", {"ids": "all", "out": path}).status, 409)
                self.assertEqual(os.listdir(temp), ["file"] + (["locked"] if os.geteuid() != 0 else []))
            finally:
                s.stop()


class Drives(unittest.TestCase):
    """The drive list is the drive form's table; a drive is opened by its name."""

    def test_drive_list_and_open(self):
        with tempfile.TemporaryDirectory() as temp:
            env = os.path.join(temp, "drives.txt")
            with open(env, "w") as f:
                f.write('drive letter=C type="Fixed" device="Disk 0" fs=NTFS size=1234567\n'
                        'drive letter=D type="CDROM" device="Optical" size=0\n')
            os.environ["SALVOR_SCRIPTED_ENV"] = env
            try:
                s = Serve(SALVOR, SCRIPTED)
            finally:
                del os.environ["SALVOR_SCRIPTED_ENV"]
            try:
                drives = s.post("/api/drives").json()["drives"]
                self.assertEqual([(d["name"], d["kind"], d["fileSystem"]) for d in drives],
                                 [("C", "drive", "NTFS"), ("D", "CD-ROM", "CDFS")])
                self.assertEqual(drives[0]["sizeMb"], "1 234 567")
                self.assertEqual(s.post("/api/open", {"drive": "Q"}).status, 404)
                self.assertEqual(s.post("/api/open", {"drive": "C"}).status, 200)
                # The scripted engine cannot read "C:": the parse ends with nothing to recover.
                state = s.open_and_answer()
                self.assertIn(state["phase"], ("nothing", "engine-failed"), state)
                self.assertEqual(s.get("/api/folders", {"id": 1}).status, 409)
            finally:
                s.stop()


class LargeFolders(unittest.TestCase):
    """20,000 files in one folder: pages sorted, filtered and cut by the server."""

    def test_pages(self):
        s = Serve(SALVOR, SCRIPTED, fixture("many.scn"))
        try:
            s.open_and_answer()
            volume = s.get("/api/folders", {"id": 1}).json()["folders"][0]
            many = s.folder_named(volume["id"], "many")
            first = s.get("/api/items", {"id": many["id"], "limit": 50}).json()
            self.assertEqual(len(first["rows"]), 50)
            rows = s.all_items(many["id"])
            self.assertEqual(len(rows), 20000)
            self.assertEqual(len({r["id"] for r in rows}), 20000)
            by_name = s.get("/api/items", {"id": many["id"], "sort": "name", "order": "desc", "limit": 3}).json()
            self.assertEqual([r["name"] for r in by_name["rows"]], ["file19999.dat", "file19998.dat", "file19997.dat"])
            by_size = s.get("/api/items", {"id": many["id"], "sort": "size", "order": "desc", "limit": 1}).json()
            self.assertEqual(by_size["rows"][0]["size"], 4999)
            filtered = s.get("/api/items", {"id": many["id"], "filter": "FILE1234", "limit": 100}).json()
            self.assertEqual(filtered["matched"], 10)  # file12340.dat to file12349.dat
            deleted = s.get("/api/items", {"id": many["id"], "deleted": 1, "limit": 5, "offset": 10}).json()
            self.assertEqual(deleted["matched"], 2000)
            self.assertTrue(all(r["deleted"] for r in deleted["rows"]))
            self.assertEqual(deleted["rows"][0]["name"], "file00100.dat")
            self.assertEqual(len(s.get("/api/items", {"id": many["id"], "limit": 5000}).json()["rows"]), 1000)
        finally:
            s.stop()


class Recoveries(unittest.TestCase):
    def test_cancel_keeps_whole_files(self):
        with tempfile.TemporaryDirectory() as out:
            s = Serve(SALVOR, SCRIPTED, fixture("slow.scn"))
            try:
                s.open_and_answer()
                self.assertEqual(s.post("/api/recover", {"ids": "all", "out": out}).status, 200)
                self.assertEqual(s.post("/api/recover", {"ids": "all", "out": out}).status, 409)
                s.wait(lambda st: st["recovering"], "a running recovery")
                time.sleep(1.5)
                self.assertTrue(s.post("/api/recover/cancel").json()["cancelled"])
                done = s.wait(lambda st: not st["recovering"] and st["lastRecovery"], "end", timeout=60)["lastRecovery"]
                self.assertEqual(done["ending"], "cancelled", done)
                self.assertGreater(done["recovered"], 0)
                self.assertLess(done["recovered"], 40)
                with open(done["report"], newline="") as f:
                    rows = [r for r in csv.DictReader(f) if r["kind"] == "file"]
                whole = [r for r in rows if r["status"] == "recovered"]
                self.assertEqual(len(whole), done["recovered"])
                for row in whole:
                    self.assertEqual(os.path.getsize(row["output_path"]), 1048576, row)
                # The tree stays open after a cancelled recovery.
                self.assertEqual(s.get("/api/folders", {"id": 1}).status, 200)
            finally:
                s.stop()

    def test_preview_limit(self):
        s = Serve(SALVOR, SCRIPTED, fixture("huge.scn"))
        try:
            s.open_and_answer()
            volume = s.get("/api/folders", {"id": 1}).json()["folders"][0]
            rows = {r["name"]: r for r in s.all_items(volume["id"])}
            too_big = s.get("/api/preview/image", {"id": rows["huge.png"]["id"]})
            self.assertEqual(too_big.status, 413)
            self.assertIn("10 MiB", too_big.json()["error"])
            self.assertEqual(s.get("/api/preview/hex", {"id": rows["just-under.bin"]["id"]}).json()["length"], 10485759)
        finally:
            s.stop()

    def test_server_ends_cleanly(self):
        s = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))
        s.open_and_answer()
        temp = s.temp.name
        folders = [d for d in os.listdir(temp) if d.startswith("salvor-serve-")]
        self.assertEqual(len(folders), 1)
        process = s.process
        process.send_signal(2)
        self.assertEqual(process.wait(timeout=30), 0)
        self.assertFalse(os.path.exists(os.path.join(temp, folders[0])))
        s.stop()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
