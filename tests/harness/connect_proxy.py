"""An HTTP CONNECT proxy for one test, as an office's proxy: it tunnels TLS to the host and port
asked for, from the network namespace it runs in. Its listening socket is handed over open,
made in whatever namespace the test's clients live in (it may be their only way out).

    connect_proxy.py <listening fd> <mode file> <log file>

The mode file says how each new request is answered: "gecir" (tunnel), "reddet" (403) or
"kimlik" (407, credentials wanted); one JSON line per request goes to the log file."""

import json
import os
import socket
import sys
import threading

ANSWERS = {"reddet": b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
           "kimlik": (b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                      b"Proxy-Authenticate: Basic realm=\"ofis\"\r\nContent-Length: 0\r\n\r\n")}
STATUS = {"reddet": 403, "kimlik": 407, "gecir": 200}
log_lock = threading.Lock()


def mode(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().strip() or "gecir"
    except FileNotFoundError:
        return "gecir"


def log(path, entry):
    with log_lock, open(path, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


def read_head(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(4096)
        if not chunk:
            return None, b""
        data += chunk
        if len(data) > 65536:
            return None, b""
    head, rest = data.split(b"\r\n\r\n", 1)
    return head.decode("latin-1"), rest


def pipe(source, target):
    try:
        while True:
            chunk = source.recv(65536)
            if not chunk:
                break
            target.sendall(chunk)
    except OSError:
        pass
    for s in (target, source):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(connection, mode_file, log_file):
    with connection:
        head, rest = read_head(connection)
        if head is None:
            return
        method, target = (head.split("\r\n", 1)[0].split(" ") + ["", ""])[:2]
        answer = mode(mode_file)
        entry = {"yontem": method, "hedef": target, "yanit": STATUS.get(answer, 403)}
        if method != "CONNECT":
            entry["yanit"] = 405
            log(log_file, entry)
            connection.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        if answer in ANSWERS:
            log(log_file, entry)
            connection.sendall(ANSWERS[answer])
            return
        host, _, port = target.rpartition(":")
        host = host.strip("[]")
        # As the web engine does: every name under "localhost" is this machine.
        if host == "localhost" or host.endswith(".localhost"):
            host = "localhost"
        try:
            upstream = socket.create_connection((host, int(port)), timeout=20)
        except (OSError, ValueError):
            entry["yanit"] = 502
            log(log_file, entry)
            connection.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        log(log_file, entry)
        upstream.settimeout(None)
        with upstream:
            connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            if rest:
                upstream.sendall(rest)
            back = threading.Thread(target=pipe, args=(upstream, connection), daemon=True)
            back.start()
            pipe(connection, upstream)
            back.join()


def main():
    listener = socket.socket(fileno=int(sys.argv[1]))
    mode_file, log_file = sys.argv[2], sys.argv[3]
    print("hazir", flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, mode_file, log_file), daemon=True).start()


if __name__ == "__main__":
    main()
