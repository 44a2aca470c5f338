"""A running `salvor serve` for the tests: started with an engine and a source, its
address and token read from what it prints, requests sent with http.client (so that a
test can set any Host, Origin or Cookie header), and Ctrl-C at the end."""
import hashlib
import http.client
import json
import os
import re
import signal
import subprocess
import tempfile
import time
import urllib.parse


# What the tests are given by ctest.
SALVOR = os.environ["SALVOR"]
SCRIPTED = os.environ["SCRIPTED_ENGINE"]
TSK = os.environ.get("TSK_ENGINE", "")
FIXTURES = os.environ["FIXTURES"]


def fixture(name):
    return os.path.join(FIXTURES, name)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Answer:
    def __init__(self, status, headers, body):
        self.status, self.headers, self.body = status, headers, body

    def json(self):
        return json.loads(self.body)

    def header(self, name):
        return self.headers.get(name.lower())


class Serve:
    def __init__(self, program, engine, source=None, extra=(), state=None):
        """`state`: the plug-in's state folder (its logs), when not one of this server's own."""
        self.temp = tempfile.TemporaryDirectory(prefix="serve-test-")
        self.state_home = state or os.path.join(self.temp.name, "state")
        env = dict(os.environ, XDG_STATE_HOME=self.state_home, TMPDIR=self.temp.name)
        args = [program, "serve"] + ([source] if source else []) + ["--engine", engine] + list(extra)
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, text=True)
        line = self.process.stdout.readline()
        found = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", line)
        if not found:
            raise RuntimeError(f"salvor serve printed {line!r}; stderr: {self.process.stderr.read()}")
        self.port, self.token = int(found.group(1)), found.group(2)
        self.url = found.group(0)
        self.origin = f"http://127.0.0.1:{self.port}"
        self.cookie_name = f"salvor_token_{self.port}"

    def alive(self):
        """The server still runs and answers."""
        return self.process.poll() is None and self.get("/api/state").status == 200

    def request(self, method, path, params=None, body=None, headers=None, cookie=True, host=None):
        if params:
            path += "?" + urllib.parse.urlencode(params)
        sent = {"Host": host or f"127.0.0.1:{self.port}"}
        if cookie:
            sent["Cookie"] = f"{self.cookie_name}={self.token}"
        sent.update(headers or {})
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        answer = Answer(response.status, {k.lower(): v for k, v in response.getheaders()}, response.read())
        connection.close()
        return answer

    def get(self, path, params=None, **kw):
        return self.request("GET", path, params=params, **kw)

    def post(self, path, body=None, origin=None, content_type="application/json", **kw):
        headers = {"Content-Type": content_type, "Origin": origin if origin is not None else self.origin}
        if origin == "":
            del headers["Origin"]
        data = body if isinstance(body, (str, bytes)) else json.dumps(body or {})
        return self.request("POST", path, body=data, headers=headers, **kw)

    def state(self):
        return self.get("/api/state").json()

    def wait(self, condition, what, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            state = self.state()
            if condition(state):
                return state
            time.sleep(0.1)
        raise AssertionError(f"no {what} within {timeout} s; last state {state}")

    def open_and_answer(self, path=None, orphaned=False):
        """Opens `path` (or the source given at start), answers the orphaned-folders form
        and waits for the parse to end."""
        if path:
            answer = self.post("/api/open", {"path": path})
            assert answer.status == 200, answer.body
        state = self.wait(lambda s: s["forms"] or s["phase"] not in ("parsing", "idle"), "form or outcome")
        for form in state["forms"]:
            commands = [c["command"] for c in form["controls"] if c["type"] == 1]
            if 131 in commands:
                self.post("/api/forms/answer", {"form": form["number"], "command": 131 if orphaned else 132})
        return self.wait(lambda s: s["phase"] != "parsing", "end of the parse")

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        said = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        status = self.process.returncode
        self.temp.cleanup()
        # A sanitizer's report (the asan and tsan suites run these tests too) fails the test.
        if "Sanitizer" in said:
            raise AssertionError(f"salvor serve: {said}")
        return status

    def folder_named(self, parent, name):
        for entry in self.get("/api/folders", {"id": parent}).json()["folders"]:
            if entry["name"] == name:
                return entry
        raise AssertionError(f"no folder {name!r} below {parent}")

    def all_items(self, folder, **params):
        """Every file of a folder, page by page, once the folder has arrived whole."""
        rows, offset = [], 0
        while True:
            page = self.get("/api/items", dict(params, id=folder, offset=offset, limit=1000)).json()
            if not page["complete"]:
                time.sleep(0.1)
                continue
            rows += page["rows"]
            offset += len(page["rows"])
            if offset >= page["matched"]:
                return rows
