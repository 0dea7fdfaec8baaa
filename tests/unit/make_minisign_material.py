#!/usr/bin/env python3
"""Makes the minisign test's material in a new folder, with the real minisign tool: two key
pairs (a, b), two packages that differ in one bit (paket, paket2) and their signatures (a.sig
with a trusted comment, a.eski in the legacy format, b.sig, a2.sig over paket2). The secret
keys are removed as soon as they have signed.

    make_minisign_material.py FOLDER
"""
import os
import subprocess
import sys


def main() -> None:
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    k = lambda name: os.path.join(folder, name)

    def run(*args: str) -> None:
        subprocess.run(["minisign", *args], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    for key in ("a", "b"):
        for suffix in (".pub", ".key"):
            if os.path.exists(k(key + suffix)):
                os.remove(k(key + suffix))
        run("-G", "-W", "-p", k(key + ".pub"), "-s", k(key + ".key"))
    package = bytearray(os.urandom(100000))
    with open(k("paket"), "wb") as f:
        f.write(package)
    package[500] ^= 0x40
    with open(k("paket2"), "wb") as f:
        f.write(package)
    run("-S", "-s", k("a.key"), "-m", k("paket"), "-x", k("a.sig"), "-t", "sürüm 3.2.0")
    run("-S", "-l", "-s", k("a.key"), "-m", k("paket"), "-x", k("a.eski"))
    run("-S", "-s", k("b.key"), "-m", k("paket"), "-x", k("b.sig"))
    run("-S", "-s", k("a.key"), "-m", k("paket2"), "-x", k("a2.sig"))
    os.remove(k("a.key"))
    os.remove(k("b.key"))


if __name__ == "__main__":
    main()
