"""The failing drive of the image tests: failing_device (FUSE) serving an image with bad,
flaky or slow sectors and counting every read of each, mounted in a private mount
namespace where `unshare -m` works. A test that cannot mount it exits 77 (skipped)."""
import os
import shutil
import subprocess
import sys
import time

SECTOR = 512


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


def in_private_namespace():
    """Runs this script again in a mount namespace of its own, where one can be made."""
    if os.environ.get("FAILING_DEVICE_NAMESPACE") == "1" or shutil.which("unshare") is None:
        return
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"], capture_output=True)
    if probe.returncode != 0:
        return  # mounted where we are, as the user's FUSE mounts are
    env = dict(os.environ, FAILING_DEVICE_NAMESPACE="1")
    sys.exit(subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable] + sys.argv,
                            env=env).returncode)


class Mounted:
    """`source` served as `self.disk`, its sectors in `bad` (inclusive pairs) failing."""

    def __init__(self, device, work, name, source, bad, extra=()):
        if not os.path.exists("/dev/fuse"):
            skip("there is no /dev/fuse")
        self.mountpoint = os.path.join(work, name + " mnt")
        self.counts = os.path.join(work, name + ".counts")
        os.makedirs(self.mountpoint, exist_ok=True)
        args = [device, source, self.counts, self.mountpoint, "-f"]
        for first, last in bad:
            args += ["--bad", "%d-%d" % (first, last)]
        self.process = subprocess.Popen(args + list(extra), stderr=subprocess.PIPE)
        deadline = time.time() + 10
        while not os.path.ismount(self.mountpoint):
            if self.process.poll() is not None or time.time() > deadline:
                self.process.kill()
                skip("FUSE cannot be mounted here: " + self.process.stderr.read().decode(errors="replace").strip())
            time.sleep(0.05)
        self.disk = os.path.join(self.mountpoint, "disk")

    def unmount(self):
        """The reads of each sector: {sector: (reads, failed reads of several sectors)}."""
        tool = shutil.which("fusermount3") or shutil.which("fusermount")
        subprocess.run([tool, "-u", self.mountpoint] if tool else ["umount", self.mountpoint], check=True)
        self.process.wait(timeout=30)
        counts = {}
        with open(self.counts) as f:
            for line in f:
                sector, reads, whole = map(int, line.split())
                counts[sector] = (reads, whole)
        return counts


def too_often_read(counts, bad, retries):
    """The bad sectors read more often than once in the first tries and once per retry
    pass, once more where a read of several sectors failed at it first (which tells no
    reader which one failed); and those never tried."""
    wrong = []
    for s in sorted(bad):
        reads, whole_failures = counts.get(s, (0, 0))
        if not 1 <= reads <= 1 + retries + whole_failures:
            wrong.append((s, reads))
    return wrong
