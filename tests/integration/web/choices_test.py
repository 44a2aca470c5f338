#!/usr/bin/env python3
"""The serve API for choosing what to recover and where: a recovery's plan (its total,
the free space, the warning for the source's own disk), the Modified column, the picture
gallery's listings and thumbnails, and the folder browser of this machine. Bad requests
are 400 with words, and the server lives on.

Environment: SALVOR, SCRIPTED_ENGINE, TSK_ENGINE, FIXTURES (make_fixtures.py's folder)."""
import io
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from PIL import Image
from serve_harness import SALVOR, SCRIPTED, TSK, Serve, fixture
import make_fixtures


def jpeg_size(data):
    """(width, height) from a JPEG's frame header."""
    assert data[:2] == b"\xff\xd8", data[:16]
    at = 2
    while at + 9 < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    raise AssertionError("no frame header")


def photo_sizes(folder_prefix=""):
    return {name: os.path.getsize(fixture("photo-" + name))
            for name, folder, _, _ in make_fixtures.PHOTOS if folder.startswith(folder_prefix)}


@unittest.skipUnless(TSK, "no Sleuth Kit engine in this build")
class Photos(unittest.TestCase):
    """photos.img read through the Sleuth Kit engine."""

    @classmethod
    def setUpClass(cls):
        cls.serve = Serve(SALVOR, TSK, fixture("photos.img"))
        cls.serve.open_and_answer()
        [cls.volume] = cls.serve.get("/api/folders", {"id": 1}).json()["folders"]
        cls.dcim = cls.serve.folder_named(cls.volume["id"], "DCIM")
        cls.trip = cls.serve.folder_named(cls.dcim["id"], "TRIP")
        cls.out = tempfile.mkdtemp(prefix="serve-choices-out-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)
        assert cls.serve.stop() == 0

    def tearDown(self):
        self.assertTrue(self.serve.alive())

    def files(self, folder):
        return {r["name"]: r for r in self.serve.all_items(folder["id"])}

    def test_modified_column_and_its_order(self):
        rows = self.serve.all_items(self.dcim["id"], sort="modified")
        by_date = sorted((modified, name) for name, folder, _, modified in make_fixtures.PHOTOS if folder == "DCIM")
        self.assertEqual([r["name"] for r in rows], [name for _, name in by_date])
        self.assertTrue(all(r["modified"].endswith("2020 %s" % r["modified"][-8:]) for r in rows), rows)
        descending = self.serve.all_items(self.dcim["id"], sort="modified", order="desc")
        self.assertEqual([r["name"] for r in descending], [name for _, name in reversed(by_date)])

    def test_plan_counts_what_is_on_disk(self):
        sizes = photo_sizes()
        files = self.files(self.dcim)
        cases = [
            ("everything", "all", len(sizes), sum(sizes.values())),
            ("a folder takes its subtree", [self.dcim["id"]], len(sizes), sum(sizes.values())),
            ("a sub-folder", [self.trip["id"]], 1, sizes["deep.jpg"]),
            ("files and their folder count once", [self.trip["id"], files["dog.jpg"]["id"], files["dog.jpg"]["id"],
                                                   self.trip["id"]], 2, sizes["deep.jpg"] + sizes["dog.jpg"]),
        ]
        for what, ids, count, size in cases:
            with self.subTest(what):
                plan = self.serve.post("/api/recover/plan", {"ids": ids, "out": self.out}).json()
                self.assertTrue(plan["ok"], plan)
                self.assertEqual((plan["files"], plan["bytes"]), (count, size))
                free = shutil.disk_usage(self.out).free
                self.assertLess(abs(plan["freeBytes"] - free), 64 << 20)
                self.assertFalse(plan["onSource"])
                self.assertEqual(plan["warnings"], [])
                self.assertRegex(plan["words"], r"^%d files?, [\d.]+ (bytes|KiB|MiB) into %s \(\d[\d.]* [KMGT]iB free\)$"
                                 % (count, self.out))

    def test_plan_refusals(self):
        s = self.serve
        cases = [
            ("not JSON", "ids", 400),
            ("no out", {"ids": "all"}, 400),
            ("no ids", {"out": self.out}, 400),
            ("ids of another kind", {"ids": "everything", "out": self.out}, 400),
            ("ids that are texts", {"ids": ["5"], "out": self.out}, 404),
            ("an unknown id", {"ids": [987654], "out": self.out}, 404),
            ("out of another kind", {"ids": "all", "out": 5}, 400),
        ]
        for what, body, status in cases:
            with self.subTest(what):
                answer = s.post("/api/recover/plan", body)
                self.assertEqual(answer.status, status, answer.body)
                self.assertTrue(answer.json()["error"])
        consent = s.post("/api/recover", {"ids": "all", "out": self.out, "sameDisk": "yes"})
        self.assertEqual(consent.status, 400, consent.body)
        self.assertIn("sameDisk", consent.json()["error"])
        self.assertEqual(os.listdir(self.out), [])
        # An output the recovery would refuse is said in the plan, in the recovery's words.
        plan = s.post("/api/recover/plan", {"ids": "all", "out": "relative/out"}).json()
        self.assertEqual((plan["ok"], plan["words"]), (False, "the output folder must be a full path"))

    def test_pictures_of_a_folder_and_of_its_volume(self):
        s = self.serve
        folder = s.get("/api/pictures", {"id": self.dcim["id"]}).json()
        self.assertEqual(sorted(p["name"] for p in folder["pictures"]),
                         ["beach.jpg", "broken.jpg", "city.jpg", "dog.jpg", "sunset.png"])
        self.assertEqual(folder["matched"], 5)
        # From a folder deep inside, the volume's scope takes the whole volume.
        volume = s.get("/api/pictures", {"id": self.trip["id"], "scope": "volume"}).json()
        self.assertEqual(volume["id"], self.volume["id"])
        places = {p["name"]: p["place"] for p in volume["pictures"]}
        self.assertEqual(places["deep.jpg"], "PHOTOS/DCIM/TRIP")
        self.assertEqual(len(places), 6)
        paged = s.get("/api/pictures", {"id": self.volume["id"], "scope": "volume", "offset": 2, "limit": 3}).json()
        self.assertEqual([p["id"] for p in paged["pictures"]], [p["id"] for p in volume["pictures"][2:5]])

    def test_thumbnails(self):
        s = self.serve
        files = self.files(self.dcim)
        for name, size in (("beach.jpg", (160, 120)), ("city.jpg", (120, 160)), ("sunset.png", (160, 106))):
            with self.subTest(name):
                answer = s.get("/api/thumbnail", {"id": files[name]["id"]})
                self.assertEqual(answer.status, 200, answer.body)
                self.assertEqual(answer.header("Content-Type"), "image/jpeg")
                self.assertEqual(answer.header("X-Salvor-Picture"), "whole")
                self.assertEqual(jpeg_size(answer.body), size)
                self.assertLess(len(answer.body), os.path.getsize(fixture("photo-" + name)))

    def test_gallery_refusals(self):
        s = self.serve
        files = self.files(self.dcim)
        cases = [
            ("pictures without an id", "/api/pictures", {}, 400, ""),
            ("pictures of a text id", "/api/pictures", {"id": "DCIM"}, 400, ""),
            ("pictures of another scope", "/api/pictures", {"id": self.dcim["id"], "scope": "disk"}, 400, "scope"),
            ("pictures of a file", "/api/pictures", {"id": files["dog.jpg"]["id"]}, 404, ""),
            ("pictures of no object", "/api/pictures", {"id": 987654}, 404, ""),
            ("a thumbnail without an id", "/api/thumbnail", {}, 400, ""),
            ("a thumbnail of a negative id", "/api/thumbnail", {"id": "-3"}, 400, ""),
            ("a thumbnail of no object", "/api/thumbnail", {"id": 987654}, 404, ""),
            ("a thumbnail of a folder", "/api/thumbnail", {"id": self.dcim["id"]}, 404, ""),
            ("a thumbnail of a text", "/api/thumbnail", {"id": files["notes.txt"]["id"]}, 415, "not a JPEG, PNG, GIF, BMP, WebP or TIFF"),
            ("a thumbnail of a damaged JPEG", "/api/thumbnail", {"id": files["broken.jpg"]["id"]}, 415, "cannot be read"),
        ]
        for what, path, params, status, words in cases:
            with self.subTest(what):
                answer = s.get(path, params)
                self.assertEqual(answer.status, status, answer.body)
                self.assertIn(words, answer.json()["error"])


@unittest.skipUnless(TSK, "no Sleuth Kit engine in this build")
class CarvedPictures(unittest.TestCase):
    def test_the_volume_gallery_holds_carved_pictures(self):
        serve = Serve(SALVOR, TSK)
        try:
            self.assertEqual(serve.post("/api/open", {"path": fixture("photos.img"), "carve": True}).status, 200)
            serve.open_and_answer()
            [volume] = serve.get("/api/folders", {"id": 1}).json()["folders"]
            pictures = serve.get("/api/pictures", {"id": volume["id"], "scope": "volume"}).json()["pictures"]
            carved = [p for p in pictures if p["carved"]]
            self.assertEqual([p["place"] for p in carved], ["PHOTOS/Carved files/jpg"])
            thumbnail = serve.get("/api/thumbnail", {"id": carved[0]["id"]})
            self.assertEqual(thumbnail.status, 200, thumbnail.body)
            self.assertEqual(jpeg_size(thumbnail.body), (160, 120))  # the 400x300 picture written into free space
        finally:
            self.assertEqual(serve.stop(), 0)


class FolderBrowser(unittest.TestCase):
    """This machine's folders, listed as the user may read them, every path resolved."""

    @classmethod
    def setUpClass(cls):
        cls.serve = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))
        cls.work = tempfile.mkdtemp(prefix="serve-folders-")
        cls.real = os.path.realpath(cls.work)
        os.makedirs(os.path.join(cls.work, "images", "deeper"))
        with open(os.path.join(cls.work, "disk.img"), "wb") as f:
            f.truncate(12345)
        open(os.path.join(cls.work, ".hidden"), "w").close()
        os.symlink(os.path.join(cls.work, "images"), os.path.join(cls.work, "to-images"))
        os.symlink(os.path.join(cls.work, "nowhere"), os.path.join(cls.work, "gone"))
        open(os.path.join(cls.work.encode(), b"bad\xffname"), "w").close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)
        assert cls.serve.stop() == 0

    def listing(self, path):
        answer = self.serve.get("/api/local", {"path": path})
        self.assertEqual(answer.status, 200, answer.body)
        return answer.json()

    def test_lists_what_is_there(self):
        listing = self.listing(self.work)
        self.assertEqual(listing["path"], self.real)
        self.assertEqual(listing["parent"], os.path.dirname(self.real))
        entries = {e["name"]: e for e in listing["entries"]}
        self.assertEqual([e["name"] for e in listing["entries"]], ["images", "to-images", ".hidden", "disk.img", "gone"])
        self.assertEqual((entries["disk.img"]["kind"], entries["disk.img"]["size"]), ("file", 12345))
        # A link is a link, with what it leads to and where; one to nothing is said to be broken.
        self.assertEqual((entries["to-images"]["kind"], entries["to-images"]["link"]), ("folder", True))
        self.assertEqual(entries["to-images"]["path"], os.path.join(self.real, "images"))
        self.assertEqual((entries["gone"]["kind"], entries["gone"]["link"]), ("broken", True))
        self.assertEqual(listing["unnamed"], 1)  # the name that is not UTF-8
        self.assertIn("/", listing["places"])

    def test_paths_are_resolved(self):
        for what, path in (("through a link", os.path.join(self.work, "to-images")),
                           ("with ..", os.path.join(self.work, "images", "deeper", "..")),
                           ("with a trailing slash", os.path.join(self.work, "images") + "/")):
            with self.subTest(what):
                listing = self.listing(path)
                self.assertEqual(listing["path"], os.path.join(self.real, "images"))
                self.assertEqual([e["name"] for e in listing["entries"]], ["deeper"])
        self.assertIsNone(self.listing("/")["parent"])

    def test_refusals(self):
        cases = [
            ("a relative path", {"path": "images"}, 400, "full path"),
            ("an empty path", {"path": ""}, 400, "full path"),
            ("a NUL", {"path": self.work + "\0/etc"}, 400, "NUL"),
            ("a file", {"path": os.path.join(self.work, "disk.img")}, 400, "is not a folder"),
            ("a broken link", {"path": os.path.join(self.work, "gone")}, 404, "does not exist"),
            ("nothing there", {"path": os.path.join(self.work, "no-such")}, 404, "does not exist"),
        ]
        for what, params, status, words in cases:
            with self.subTest(what):
                answer = self.serve.get("/api/local", params)
                self.assertEqual(answer.status, status, answer.body)
                self.assertIn(words, answer.json()["error"])
        self.assertEqual(self.serve.get("/api/local", {"path": "/"}, cookie=False).status, 403)
        self.assertTrue(self.serve.alive())

    @unittest.skipIf(os.geteuid() == 0, "root reads every folder")
    def test_a_folder_the_user_may_not_read(self):
        locked = os.path.join(self.work, "locked")
        os.mkdir(locked, 0)
        try:
            answer = self.serve.get("/api/local", {"path": locked})
            self.assertEqual(answer.status, 403, answer.body)
            self.assertIn("permission denied", answer.json()["error"])
        finally:
            os.chmod(locked, 0o700)


def attach_loop(image):
    """The image as a loop device's name ("loop3"), or None where there is none to be had."""
    if os.geteuid() != 0:
        return None
    loop = subprocess.run(["losetup", "-f", "--show", image], capture_output=True, text=True)
    return os.path.basename(loop.stdout.strip()) if loop.returncode == 0 else None


@unittest.skipUnless(TSK, "no Sleuth Kit engine in this build")
class DriveForm(unittest.TestCase):
    """The drive form's rows carry the size and file systems the engine finds, checked
    against the system's own account of its block devices."""

    def test_sizes_and_file_systems(self):
        with tempfile.TemporaryDirectory(prefix="serve-drives-") as work:
            image = os.path.join(work, "stick.img")
            shutil.copy(fixture("photos.img"), image)
            loop = attach_loop(image)
            serve = Serve(SALVOR, TSK)
            try:
                drives = serve.post("/api/drives", {}).json()["drives"]
                for drive in drives:
                    device = drive["name"].split(" ", 1)[1]
                    with self.subTest(device):
                        with open(f"/sys/class/block/{device}/size") as f:
                            self.assertEqual(drive["size"], int(f.read()) * 512)
                if loop is None:
                    self.skipTest("no loop device to attach an image to")
                [stick] = [d for d in drives if d["name"] == "HDD " + loop]
                self.assertEqual(stick["size"], os.path.getsize(image))
                self.assertEqual(stick["fileSystems"], ["vfat"])
            finally:
                serve.stop()
                if loop:
                    subprocess.run(["losetup", "-d", "/dev/" + loop])


def mount_ext2(work):
    """A loop-mounted ext2 image holding one file, or the reason there is none."""
    if os.geteuid() != 0:
        return None, "loop devices need root"
    image = os.path.join(work, "disk.img")
    with open(image, "wb") as f:
        f.truncate(8 << 20)
    hello = os.path.join(work, "hello.txt")
    with open(hello, "w") as f:
        f.write("a file to save\n")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if subprocess.run(["mkfs.ext2", "-q", "-F", image], **quiet).returncode != 0:
        return None, "mkfs.ext2 failed"
    subprocess.run(["debugfs", "-w", "-R", f'write "{hello}" hello.txt', image], **quiet)
    loop = subprocess.run(["losetup", "-f", "--show", image], capture_output=True, text=True)
    if loop.returncode != 0:
        return None, "no loop device"
    mnt = os.path.join(work, "mnt")
    os.makedirs(mnt)
    if subprocess.run(["mount", loop.stdout.strip(), mnt], **quiet).returncode != 0:
        subprocess.run(["losetup", "-d", loop.stdout.strip()])
        return None, "this system does not mount ext2"
    return (image, mnt, loop.stdout.strip()), None


@unittest.skipUnless(TSK, "no Sleuth Kit engine in this build")
class OutputOnTheSource(unittest.TestCase):
    """An output folder on the file system of the image being read: the plan warns, and
    the recovery goes only when told to."""

    def test_warned_and_refused_unless_asked(self):
        with tempfile.TemporaryDirectory(prefix="serve-same-disk-") as work:
            mounted, why = mount_ext2(work)
            if not mounted:
                self.skipTest(why)
            image, mnt, loop = mounted
            serve = Serve(SALVOR, TSK, image)
            try:
                serve.open_and_answer()
                out = os.path.join(mnt, "rescue")
                plan = serve.post("/api/recover/plan", {"ids": "all", "out": out}).json()
                self.assertTrue(plan["onSource"], plan)
                self.assertIn("lies on the source's own disk", plan["warnings"][0])
                refused = serve.post("/api/recover", {"ids": "all", "out": out})
                self.assertEqual(refused.status, 409)
                self.assertIn("lies on the source's own disk", refused.json()["error"])
                self.assertFalse(os.path.exists(out))
                elsewhere = serve.post("/api/recover/plan", {"ids": "all", "out": os.path.join(work, "elsewhere")}).json()
                self.assertFalse(elsewhere["onSource"])
                started = serve.post("/api/recover", {"ids": "all", "out": out, "sameDisk": True})
                self.assertEqual(started.status, 200, started.body)
                serve.wait(lambda s: s["lastRecovery"] is not None, "the end of the recovery")
                self.assertTrue(os.path.isdir(out))
            finally:
                serve.stop()
                subprocess.run(["umount", mnt])
                subprocess.run(["losetup", "-d", loop])


@unittest.skipUnless(TSK, "no Sleuth Kit engine in this build")
class Formats(unittest.TestCase):
    """formats.img: a picture of each format, made by the server for the gallery and for
    the details pane, upright, and refused in words where it cannot be read."""

    @classmethod
    def setUpClass(cls):
        cls.serve = Serve(SALVOR, TSK, fixture("formats.img"))
        cls.serve.open_and_answer()
        [volume] = cls.serve.get("/api/folders", {"id": 1}).json()["folders"]
        pics = cls.serve.folder_named(volume["id"], "PICS")
        cls.files = {r["name"]: r for r in cls.serve.all_items(pics["id"])}

    @classmethod
    def tearDownClass(cls):
        assert cls.serve.stop() == 0

    def picture(self, path, name):
        answer = self.serve.get(path, {"id": self.files[name]["id"]})
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual(answer.header("Content-Type"), "image/jpeg")
        return answer, Image.open(io.BytesIO(answer.body)).convert("RGB")

    def assertColour(self, picture, at, want, what):
        got = picture.getpixel(at)
        self.assertLess(max(abs(a - b) for a, b in zip(got, want)), 16, f"{what} at {at}: {got}")

    def test_every_format_as_thumbnail_and_as_shown_picture(self):
        red, blue = (230, 20, 20), (20, 20, 230)
        for name in ("anim.gif", "chart.bmp", "leaf.webp", "scan.tif"):
            for path in ("/api/thumbnail", "/api/preview/image"):
                with self.subTest(name=name, path=path):
                    answer, shown = self.picture(path, name)
                    self.assertEqual(answer.header("X-Salvor-Picture"), "whole")
                    self.assertEqual(shown.size, (64, 32))  # never enlarged
                    self.assertColour(shown, (16, 16), red, name)
                    self.assertColour(shown, (48, 16), blue, name)

    def test_a_sideways_photo_is_shown_upright(self):
        for path, size in (("/api/thumbnail", (120, 160)), ("/api/preview/image", (960, 1280))):
            with self.subTest(path):
                _, shown = self.picture(path, "sideways.jpg")
                self.assertEqual(shown.size, size)
                self.assertColour(shown, (size[0] // 2, size[1] // 4), (230, 20, 20), "the top")
                self.assertColour(shown, (size[0] // 2, size[1] * 3 // 4), (20, 20, 230), "the bottom")

    def test_damaged_and_refused_pictures(self):
        for path in ("/api/thumbnail", "/api/preview/image"):
            with self.subTest(path):
                answer, _ = self.picture(path, "cut.bmp")
                self.assertEqual(answer.header("X-Salvor-Picture"), "partial")
                refused = self.serve.get(path, {"id": self.files["huge.gif"]["id"]})
                self.assertEqual(refused.status, 415)
                self.assertIn("40000x40000 pixels, more than salvor decodes", refused.json()["error"])
        self.assertTrue(self.serve.alive())


if __name__ == "__main__":
    unittest.main(argv=[os.path.basename(__file__), "-v"])
