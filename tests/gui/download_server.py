#!/usr/bin/python3
"""A second HTTPS listener for the download tests, for timings the panel server can't make:
a response ended early but in good order (TLS close_notify, then FIN) after announcing a longer
body, which the web engine reports as a finished download; and two responses held back until
all four requests are in, so the client decides their destinations at once.

Usage: download_server.py SERTIFIKA ANAHTAR PORT_DOSYASI
  GET /eksik.bin          attachment "eksik.bin": Content-Length 100000, 20000 bytes sent, orderly close
  GET /tam.bin            attachment "tam.bin": 5000 bytes, answered only after /eksik.bin has ended
  GET /birlikte?boyut=N   attachment "ayni.bin": N bytes, answered when four such requests are in
  GET /asili.bin          attachment "asili.bin": Content-Length 1000000, 20000 bytes sent, then
                          the connection is held open (a download still running when the client ends)
Writes the port it listens on (127.0.0.1, chosen by the system) to PORT_DOSYASI.
"""

import os
import socket
import ssl
import sys
import threading

TRUNCATED_DONE = threading.Event()
TOGETHER = threading.Barrier(4, timeout=60)


def body(name, size):
    line = f"Morvellan deneme dosyası {name}\n".encode("utf-8")
    return (line * (size // len(line) + 1))[:size]


def title(name, length):
    return (f"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            f'Content-Disposition: attachment; filename="{name}"\r\n'
            f"Content-Length: {length}\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n").encode()


def handle(context, raw):
    try:
        tls = context.wrap_socket(raw, server_side=True)
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = tls.recv(4096)
            if not chunk:
                return
            request += chunk
        path = request.split(b" ", 2)[1].decode("ascii", "replace")
        if path.startswith("/eksik.bin"):
            tls.sendall(title("eksik.bin", 100000) + body("eksik.bin", 20000))
            tls.unwrap()
            TRUNCATED_DONE.set()
        elif path.startswith("/tam.bin"):
            TRUNCATED_DONE.wait(60)
            tls.sendall(title("tam.bin", 5000) + body("tam.bin", 5000))
            tls.unwrap()
        elif path.startswith("/birlikte?boyut="):
            size = int(path.split("=", 1)[1])
            TOGETHER.wait()
            tls.sendall(title("ayni.bin", size) + body("ayni.bin", size))
            tls.unwrap()
        elif path.startswith("/asili.bin"):
            tls.sendall(title("asili.bin", 1000000) + body("asili.bin", 20000))
            # Until the client goes: its end closes the connection.
            tls.settimeout(120)
            while tls.recv(4096):
                pass
        else:
            tls.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    except (OSError, ssl.SSLError, threading.BrokenBarrierError):
        pass
    finally:
        raw.close()


def main():
    certificate, key, port_file = sys.argv[1:4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(port_file + ".tmp", "w") as f:
        f.write(str(listener.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    while True:
        raw, _ = listener.accept()
        threading.Thread(target=handle, args=(context, raw), daemon=True).start()


if __name__ == "__main__":
    main()
