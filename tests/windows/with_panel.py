#!/usr/bin/python3
"""Runs a Windows test program with the local HTTPS test panel beside it.

    with_panel.py --certificate C --key K [--responses FILE] [--samples DIR]
                  [--minisign-dir DIR] -- COMMAND...

Starts tests/panel/server.py on 127.0.0.1 with the test certificate, and a second one with a
certificate of its own for the same names (made here with openssl), plants the responses FILE
lists (the control API's POST /__yanit bodies) on the first, runs COMMAND and stops both servers
by their process ids. In the responses' texts "{panel}" is the first server's port, "{samples}"
the --samples folder, and "{signature:FILE:COMMENT}" the base64 of FILE's minisign signature (FILE
in the samples folder) with that trusted comment, made with the guncelleme.key of --minisign-dir.
COMMAND finds the servers in its environment:

    MORVELLAN_PANEL_PORT              the server with the test certificate
    MORVELLAN_OTHER_CERTIFICATE_PORT  the server with the other certificate
    MORVELLAN_TEST_CERTIFICATE        the test certificate's path, as Wine names it (Z:\\…)
    MORVELLAN_UPDATE_PUBLIC_KEY       base64 of --minisign-dir's guncelleme.pub, when given

Exits with COMMAND's exit code.
"""

import argparse
import base64
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(os.path.dirname(HERE), "panel", "server.py")


class UnixHTTP(http.client.HTTPConnection):
    def __init__(self, path):
        super().__init__("panel", timeout=30)
        self._path = path

    def connect(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(self.timeout)
        s.connect(self._path)
        self.sock = s


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start_server(temp, name, certificate, key, ports):
    ready = os.path.join(temp, name + ".ready")
    control = os.path.join(temp, name + ".sock")
    argv = ["/usr/bin/python3", SERVER, "--certificate", certificate, "--key", key,
            "--address", "127.0.0.1", "--control", control, "--ready", ready, "--quiet"]
    for port in ports:
        argv += ["--port", str(port)]
    process = subprocess.Popen(argv, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while not os.path.exists(ready):
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            raise SystemExit(f"with_panel: {name} server did not start")
        time.sleep(0.05)
    return process, control


def plant(control, rule):
    connection = UnixHTTP(control)
    try:
        connection.request("POST", "/__yanit", body=json.dumps(rule).encode("utf-8"),
                           headers={"Content-Type": "application/json", "Host": "panel.localhost"})
        answer = connection.getresponse()
        if answer.status != 200:
            raise SystemExit(f"with_panel: planting {rule.get('yol')}: {answer.status} {answer.read()!r}")
    finally:
        connection.close()


def expand(value, values, sign):
    """The rule with its placeholders filled in, in every text it holds."""
    if isinstance(value, dict):
        return {k: expand(v, values, sign) for k, v in value.items()}
    if isinstance(value, list):
        return [expand(v, values, sign) for v in value]
    if not isinstance(value, str):
        return value
    value = re.sub(r"\{signature:([^:}]+):([^}]*)\}", lambda m: sign(m.group(1), m.group(2)), value)
    for key, text in values.items():
        value = value.replace("{" + key + "}", text)
    return value


def minisign_signer(temp, samples, key_dir):
    def sign(name, comment):
        if not key_dir or not samples:
            raise SystemExit("with_panel: a signature needs --samples and --minisign-dir")
        out = os.path.join(temp, name + ".minisig")
        subprocess.run(["minisign", "-S", "-s", os.path.join(key_dir, "guncelleme.key"),
                        "-m", os.path.join(samples, name), "-x", out, "-t", comment],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return base64.b64encode(f.read()).decode("ascii")
    return sign


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--certificate", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--responses")
    parser.add_argument("--samples")
    parser.add_argument("--minisign-dir")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")

    with tempfile.TemporaryDirectory(prefix="morvellan-panel-") as temp:
        other_certificate = os.path.join(temp, "other.crt")
        other_key = os.path.join(temp, "other.key")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-sha256", "-days", "2", "-subj", "/O=Morvellan deneme/CN=panel.localhost",
             "-addext", "subjectAltName=DNS:panel.localhost,DNS:localhost,IP:127.0.0.1",
             "-addext", "extendedKeyUsage=serverAuth", "-keyout", other_key, "-out", other_certificate],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        panel_port, other_port = free_port(), free_port()
        servers = []
        try:
            panel, control = start_server(temp, "panel", args.certificate, args.key, [panel_port])
            servers.append(panel)
            other, _ = start_server(temp, "other", other_certificate, other_key, [other_port])
            servers.append(other)
            if args.responses:
                values = {"panel": str(panel_port), "samples": os.path.abspath(args.samples or ".")}
                sign = minisign_signer(temp, args.samples, args.minisign_dir)
                with open(args.responses, encoding="utf-8") as f:
                    for rule in json.load(f):
                        plant(control, expand(rule, values, sign))
            env = dict(os.environ)
            if args.minisign_dir:
                with open(os.path.join(args.minisign_dir, "guncelleme.pub"), "rb") as f:
                    env["MORVELLAN_UPDATE_PUBLIC_KEY"] = base64.b64encode(f.read()).decode("ascii")
            env["MORVELLAN_PANEL_PORT"] = str(panel_port)
            env["MORVELLAN_OTHER_CERTIFICATE_PORT"] = str(other_port)
            env["MORVELLAN_TEST_CERTIFICATE"] = wine_path(args.certificate)
            return subprocess.run(command, env=env).returncode
        finally:
            for server in servers:
                server.terminate()
            for server in servers:
                try:
                    server.wait(10)
                except subprocess.TimeoutExpired:
                    server.kill()
                    server.wait()


if __name__ == "__main__":
    sys.exit(main())
