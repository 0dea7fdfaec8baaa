#!/usr/bin/python3
"""A second HTTPS listener for the download tests, for timings the panel server can't make:
a response ended early but in good order (TLS close_notify, then FIN) after announcing a longer
body, which the web engine reports as a finished download; and two responses held back until
all four requests are in, so the client decides their destinations at once.

Usage: indirme_sunucusu.py SERTIFIKA ANAHTAR PORT_DOSYASI
  GET /eksik.bin          attachment "eksik.bin": Content-Length 100000, 20000 bytes sent, orderly close
  GET /tam.bin            attachment "tam.bin": 5000 bytes, answered only after /eksik.bin has ended
  GET /birlikte?boyut=N   attachment "ayni.bin": N bytes, answered when four such requests are in
Writes the port it listens on (127.0.0.1, chosen by the system) to PORT_DOSYASI.
"""

import os
import socket
import ssl
import sys
import threading

EKSIK_BITTI = threading.Event()
BIRLIKTE = threading.Barrier(4, timeout=60)


def govde(ad, boyut):
    satir = f"Morvellan deneme dosyası {ad}\n".encode("utf-8")
    return (satir * (boyut // len(satir) + 1))[:boyut]


def baslik(ad, uzunluk):
    return (f"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            f'Content-Disposition: attachment; filename="{ad}"\r\n'
            f"Content-Length: {uzunluk}\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n").encode()


def isle(baglam, ham):
    try:
        tls = baglam.wrap_socket(ham, server_side=True)
        istek = b""
        while b"\r\n\r\n" not in istek:
            parca = tls.recv(4096)
            if not parca:
                return
            istek += parca
        yol = istek.split(b" ", 2)[1].decode("ascii", "replace")
        if yol.startswith("/eksik.bin"):
            tls.sendall(baslik("eksik.bin", 100000) + govde("eksik.bin", 20000))
            tls.unwrap()
            EKSIK_BITTI.set()
        elif yol.startswith("/tam.bin"):
            EKSIK_BITTI.wait(60)
            tls.sendall(baslik("tam.bin", 5000) + govde("tam.bin", 5000))
            tls.unwrap()
        elif yol.startswith("/birlikte?boyut="):
            boyut = int(yol.split("=", 1)[1])
            BIRLIKTE.wait()
            tls.sendall(baslik("ayni.bin", boyut) + govde("ayni.bin", boyut))
            tls.unwrap()
        else:
            tls.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
    except (OSError, ssl.SSLError, threading.BrokenBarrierError):
        pass
    finally:
        ham.close()


def main():
    sertifika, anahtar, port_dosyasi = sys.argv[1:4]
    baglam = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    baglam.load_cert_chain(sertifika, anahtar)
    dinleyici = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    dinleyici.bind(("127.0.0.1", 0))
    dinleyici.listen(16)
    with open(port_dosyasi + ".tmp", "w") as f:
        f.write(str(dinleyici.getsockname()[1]))
    os.rename(port_dosyasi + ".tmp", port_dosyasi)
    while True:
        ham, _ = dinleyici.accept()
        threading.Thread(target=isle, args=(baglam, ham), daemon=True).start()


if __name__ == "__main__":
    main()
