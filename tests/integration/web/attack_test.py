#!/usr/bin/env python3
"""The serve API attacked as a hostile local client would: malformed JSON fields, slow
clients and many event streams, the token cookie of other ports, a second server on the
port, other sessions' logs, and output folders the recovery would refuse. A server that
crashes or stops answering fails the test.

Environment: SALVOR, SCRIPTED_ENGINE, TSK_ENGINE, FIXTURES (make_fixtures.py's folder)."""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from serve_harness import SALVOR, SCRIPTED, TSK, Serve, fixture


class MalformedFields(unittest.TestCase):
    """Every field is read with its type checked: a missing or mistyped one is a 400 in words."""

    def test_missing_and_mistyped_fields(self):
        s = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))
        try:
            s.open_and_answer()
            cases = [
                ("/api/output/check", {}), ("/api/output/check", {"path": ["x"]}), ("/api/output/check", {"path": None}),
                ("/api/recover", {}), ("/api/recover", {"ids": "all"}), ("/api/recover", {"ids": "all", "out": 7}),
                ("/api/recover", {"out": "/tmp"}), ("/api/recover", {"ids": {"a": 1}, "out": "/tmp"}),
                ("/api/forms/answer", {}), ("/api/forms/answer", {"form": "1", "command": 131}),
                ("/api/forms/answer", {"form": 1, "command": 2 ** 40}), ("/api/forms/answer", {"form": -1, "command": 1}),
                ("/api/open", {"carve": "yes", "path": fixture("many.scn")}), ("/api/open", {"path": 5}),
                ("/api/open", {"drive": 3}), ("/api/open", {"path": "/tmp\u0000/x"}), ("/api/open", {}),
                ("/api/open", []), ("/api/recover", "[1, 2]"),
            ]
            for path, body in cases:
                with self.subTest(path=path, body=body):
                    answer = s.post(path, body)
                    self.assertEqual(answer.status, 400, answer.body)
                    self.assertTrue(answer.json()["error"])
                    self.assertTrue(s.alive())
        finally:
            s.stop()


def slow_client(port, stop, closed):
    """Sends a request's header a byte at a time without a token, until stopped or cut off."""
    sock = socket.create_connection(("127.0.0.1", port))
    sock.settimeout(0.5)
    request = b"GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 10000
    try:
        for byte in request:
            if stop.is_set():
                return
            sock.send(bytes([byte]))
            try:
                if sock.recv(1) == b"":
                    closed.append(port)
                    return
            except socket.timeout:
                pass
    except (BrokenPipeError, ConnectionResetError):
        closed.append(port)
    finally:
        sock.close()


class Connections(unittest.TestCase):
    """Slow clients and open event streams hold nobody else's request."""

    def test_slow_clients_and_event_streams(self):
        s = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))
        stop, closed = threading.Event(), []
        threads = [threading.Thread(target=slow_client, args=(s.port, stop, closed)) for _ in range(30)]
        streams = []
        try:
            for t in threads:
                t.start()
            time.sleep(1)
            self.assertTrue(s.alive(), "the slow clients stop the requests")
            for _ in range(40):
                sock = socket.create_connection(("127.0.0.1", s.port))
                sock.sendall(f"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:{s.port}\r\n"
                             f"Cookie: {s.cookie_name}={s.token}\r\n\r\n".encode())
                streams.append(sock)
            for sock in streams:
                sock.settimeout(30)
                self.assertIn(b"200", sock.recv(200))
            # Each stream has a thread of its own; the requests still have theirs.
            self.assertTrue(s.alive(), "the event streams stop the requests")
            self.assertEqual(s.open_and_answer()["phase"], "ready")
            # The slow clients are cut off at the deadline for their headers.
            for t in threads:
                t.join(timeout=40)
            self.assertEqual(len(closed), len(threads))
        finally:
            stop.set()
            for sock in streams:
                sock.close()
            for t in threads:
                t.join()
            s.stop()


class Cookies(unittest.TestCase):
    """The token's cookie is this port's; the API answers no page of another origin."""

    def test_cookie_of_this_port_and_reads_from_elsewhere(self):
        s = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))
        try:
            entry = s.get("/", {"token": s.token}, cookie=False)
            self.assertTrue(entry.header("Set-Cookie").startswith(f"salvor_token_{s.port}={s.token};"))
            # Another server's cookie of the same token name does not count.
            self.assertEqual(s.get("/api/state", cookie=False, headers={"Cookie": f"salvor_token={s.token}"}).status, 403)
            state = s.get("/api/state", headers={"Sec-Fetch-Site": "same-origin"})
            self.assertEqual(state.status, 200)
            self.assertEqual(state.header("Cross-Origin-Resource-Policy"), "same-origin")
            # Typed into the address bar: the log before any source is open.
            self.assertEqual(s.get("/api/log", headers={"Sec-Fetch-Site": "none"}).status, 404)
            for site in ("same-site", "cross-site"):
                with self.subTest(site):
                    self.assertEqual(s.get("/api/preview/image", {"id": 3}, headers={"Sec-Fetch-Site": site}).status, 403)
                    self.assertEqual(s.get("/api/state", headers={"Sec-Fetch-Site": site}).status, 403)
        finally:
            s.stop()


class Port(unittest.TestCase):
    def test_second_server_on_the_port_fails(self):
        s = Serve(SALVOR, SCRIPTED)
        try:
            second = subprocess.run([SALVOR, "serve", "--port", str(s.port), "--engine", SCRIPTED],
                                    capture_output=True, text=True, timeout=60,
                                    env=dict(os.environ, XDG_STATE_HOME=s.state_home, TMPDIR=s.temp.name))
            self.assertEqual(second.returncode, 2, second.stdout)
            self.assertIn(f"cannot listen on 127.0.0.1:{s.port} (is the port taken?)", second.stderr)
            self.assertTrue(s.alive())
        finally:
            s.stop()


class SessionLog(unittest.TestCase):
    """/api/log is this session's part of the plug-in's log, as UTF-8, whatever else the
    state folder holds."""

    def test_own_log_only(self):
        if not TSK:
            self.skipTest("no Sleuth Kit engine in this build")
        with tempfile.TemporaryDirectory(prefix="serve-state-") as state:
            first = Serve(SALVOR, TSK, state=state)
            try:
                self.assertEqual(first.get("/api/log").status, 404)
                self.assertEqual(first.open_and_answer(fixture("fat.img"))["phase"], "ready")
                self.assertEqual(first.get("/api/log").status, 200)
            finally:
                first.stop()
            folder = os.path.join(state, "salvor")
            [earlier] = [n for n in os.listdir(folder) if "{fat.img}" in n]
            with open(os.path.join(folder, earlier), "ab") as f:
                f.write("[00:00:00] a line of another session \u00e9\r\n".encode("utf-16-le"))
            second = Serve(SALVOR, TSK, state=state)
            try:
                self.assertEqual(second.open_and_answer(fixture("fat.img"))["phase"], "ready")
                # A newer log of another source, written after this session's.
                with open(os.path.join(folder, "kqd_dspch_{other.img}_unicode.log"), "wb") as f:
                    f.write(b"\xff\xfe" + "[00:00:01] the other source\r\n".encode("utf-16-le"))
                log = second.get("/api/log")
                self.assertEqual(log.status, 200)
                self.assertEqual(log.header("Content-Type"), "text/plain; charset=utf-8")
                text = log.body.decode("utf-8")
                self.assertNotIn("\x00", text)
                self.assertNotIn("another session", text)
                self.assertNotIn("the other source", text)
                self.assertIn("LOGGER MACHINE INFO", text)
                self.assertIn("fat.img", text)
            finally:
                second.stop()


class OutputCheck(unittest.TestCase):
    """The check refuses what the recovery itself refuses, in words."""

    def test_refusals_of_the_recovery(self):
        with tempfile.TemporaryDirectory() as temp:
            s = Serve(SALVOR, SCRIPTED, fixture("hostile.scn"))
            try:
                s.open_and_answer()
                cases = [(temp + "\u0000/x", "NUL"), ("/" + "d" * 250 + ("/" + "e" * 250) * 23, "too long")]
                full = os.path.join(temp, "full")
                os.mkdir(full)
                mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1536k", "tmpfs", full],
                                         capture_output=True).returncode == 0
                if mounted:
                    with open(os.path.join(full, "filler"), "wb") as f:
                        f.write(b"\0" * (1024 * 1024))
                    cases.append((os.path.join(full, "out"), "not enough free space"))
                try:
                    for path, words in cases:
                        with self.subTest(words=words, length=len(path)):
                            answer = s.post("/api/output/check", {"path": path}).json()
                            self.assertFalse(answer["ok"])
                            self.assertIn(words, answer["words"])
                            refused = s.post("/api/recover", {"ids": "all", "out": path})
                            self.assertEqual(refused.status, 409)
                            self.assertIn(words, refused.json()["error"])
                    self.assertTrue(s.post("/api/output/check", {"path": os.path.join(temp, "fine")}).json()["ok"])
                finally:
                    if mounted:
                        subprocess.run(["umount", full], check=True)
                if not mounted:
                    self.skipTest("no tmpfs could be mounted for a nearly full folder (the other refusals were checked)")
            finally:
                s.stop()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[1:])
