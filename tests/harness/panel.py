"""The test panel server of one test: started in the test's network namespace on the ports of
the test record, controlled over a Unix socket (reachable from any namespace)."""

import http.client
import json
import os
import socket
import subprocess
import urllib.parse

from .wait_until import wait_until

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER_SCRIPT = os.path.join(SOURCE_DIR, "tests", "panel", "server.py")


class _UnixHTTP(http.client.HTTPConnection):
    def __init__(self, path, timeout=30):
        super().__init__("panel", timeout=timeout)
        self._path = path

    def connect(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(self.timeout)
        s.connect(self._path)
        self.sock = s


class Panel:
    """Panel server for one test.

    root          panel origin of the test record, e.g. "https://panel.localhost:47443"
    url(path)     root + path
    update_dir    files here are served at their own path (GET), e.g. guncelleme.json
    """

    def __init__(self, processes, env, temp_dir, record, addresses):
        self.root = record["panelOrigin"]
        self.host = urllib.parse.urlsplit(self.root).hostname
        self.port = urllib.parse.urlsplit(self.root).port or 443
        update = urllib.parse.urlsplit(record["update"]["endpoint"])
        self.update_url = record["update"]["endpoint"]
        self.update_port = update.port or 443
        ports = [self.port] + ([self.update_port] if self.update_port != self.port else [])
        self.socket_path = os.path.join(temp_dir, "panel.sock")
        self.update_dir = os.path.join(temp_dir, "update-server")
        os.makedirs(self.update_dir, exist_ok=True)
        ready = os.path.join(temp_dir, "panel.ready")
        self.certificate = record["_certificate"]
        argv = ["/usr/bin/python3", SERVER_SCRIPT, "--certificate", record["_certificate"],
                "--key", record["_key"], "--control", self.socket_path, "--extra-dir", self.update_dir,
                "--ready", ready, "--quiet"]
        for p in ports:
            argv += ["--port", str(p)]
        for a in addresses:
            argv += ["--address", a]
        self.process = processes.start("panel", argv, env)

        def is_ready():
            if self.process.exit_code is not None:
                raise RuntimeError("panel sunucusu başlamadı: " + self.process.stderr())
            return os.path.exists(ready)
        wait_until(is_ready, 20, "panel sunucusu dinlesin")

    # -- control API --------------------------------------------------------------------------

    def _request(self, method, path, body=None):
        b = _UnixHTTP(self.socket_path)
        try:
            data = None if body is None else json.dumps(body).encode("utf-8")
            b.request(method, path, body=data,
                      headers={"Content-Type": "application/json", "Host": "panel.localhost"})
            y = b.getresponse()
            content = y.read()
            if y.status != 200:
                raise RuntimeError(f"panel {path}: {y.status} {content[:200]!r}")
            return json.loads(content)
        finally:
            b.close()

    def url(self, path="/"):
        return self.root + path

    def record(self, since=0):
        """Requests served so far: dicts with sira, zaman, yontem, yol (with query), host, port,
        basliklar (lower-case names), govde."""
        return self._request("GET", f"/__kayit?sonra={int(since)}")

    def requests(self, path=None, method=None, host=None, since=0):
        def matches(k):
            if path is not None and k["yol"] != path and k["yol"].split("?", 1)[0] != path:
                return False
            return (method is None or k["yontem"] == method) and (host is None or k["host"] == host)
        return [k for k in self.record(since) if k["yol"] != "/__sonuc" and matches(k)]

    def wait_for_request(self, path=None, method="GET", host=None, since=0, seconds=30):
        """Waits for a request for `path` (exact, or without query when the record has one) and
        returns it."""
        return wait_until(lambda: next(iter(self.requests(path, method, host, since)), None), seconds,
                     f"panel isteği {method} {path}")

    def results(self, since=0, kind=None):
        """What pages reported with POST /__sonuc (bridge call outcomes, layouts)."""
        result = []
        for k in self.record(since):
            if k["yol"] == "/__sonuc" and k["yontem"] == "POST":
                try:
                    d = json.loads(k["govde"])
                except ValueError:
                    continue
                if kind is None or (isinstance(d, dict) and d.get("tur") == kind):
                    result.append(d)
        return result

    def wait_for_result(self, condition=lambda s: True, since=0, seconds=30, description="sayfa sonucu"):
        return wait_until(lambda: next((s for s in self.results(since) if condition(s)), None),
                     seconds, description)

    # English keyword arguments of plant_response and the test panel's rule keys (its control API
    # speaks Turkish, as the panel does); other keys are passed through as they are.
    RULE_KEYS = {"state": "durum", "headers": "basliklar", "body": "govde", "body_b64": "govde_b64",
                 "file": "dosya", "cut": "kes", "method": "yontem", "delay": "gecikme", "times": "kez",
                 "drop": "kapat"}

    def plant_response(self, path, **rule):
        """Plants a response for `path`: state, headers, body | body_b64 | file, cut, delay,
        times, method, drop (no answer, the connection ends). The newest matching rule wins."""
        rule = {self.RULE_KEYS.get(k, k): v for k, v in rule.items()}
        self._request("POST", "/__yanit", dict(rule, yol=path))

    def redirect(self, path, target, times=None):
        """Makes `path` answer 302 to `target` (e.g. steer the first window from "/" elsewhere)."""
        rule = {"durum": 302, "basliklar": {"Location": target}}
        if times is not None:
            rule["kez"] = times
        self.plant_response(path, **rule)

    def put_file(self, rel_path, content):
        """Serves `content` (bytes or str) at /rel_path, e.g. put_file("guncelleme.json", ...)."""
        path = os.path.join(self.update_dir, rel_path.lstrip("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content.encode("utf-8") if isinstance(content, str) else content)
        return path

    def report_layout(self, on=True):
        """Pages report where their elements lie (see Env.click_element)."""
        self._request("POST", "/__ayar", {"yerlesim": bool(on)})

    def reset(self):
        self._request("POST", "/__sifirla")

    def curl(self, path, *args):
        """Fetches a panel address from inside the test's network, as an outside client would."""
        root = urllib.parse.urlsplit(self.root)
        return subprocess.run(
            ["curl", "-sS", "--cacert", self.certificate,
             "--resolve", f"{root.hostname}:{self.port}:127.0.0.1", *args,
             self.url(path)], capture_output=True, timeout=60)
