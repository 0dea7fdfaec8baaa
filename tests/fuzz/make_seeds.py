#!/usr/bin/python3
"""Writes the generated fuzz seeds: tests/fuzz/seeds/archive/ and tests/fuzz/seeds/minisign/.

    /usr/bin/python3 tests/fuzz/make_seeds.py

Archives are made with tarfile, each as .tar.gz and as a plain tar (which the unpacker reads too,
and which mutates far better than compressed bytes); hostile ones aim at the sentinel folder
beside the fuzzer's scratch folder ("../outside") and at the escape path it watches. Signatures
come from a throwaway key pair made with the minisign tool; its secret key is not kept. The
seeds are committed; rerun this only to change them (signatures then differ byte for byte).
"""

import base64
import gzip
import io
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ESCAPE = "/tmp/morvellan-archive-fuzz-escape"


def member(name, kind=tarfile.REGTYPE, data=b"", link="", mode=0o644):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.mode = 0o755 if kind == tarfile.DIRTYPE else mode
    info.linkname = link
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    info.mtime = 1700000000
    return info, data


def tar_bytes(members, fmt=tarfile.PAX_FORMAT):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=fmt) as tar:
        for info, data in members:
            tar.addfile(info, io.BytesIO(data) if info.isreg() else None)
    raw = out.getvalue()
    # tarfile pads to 10 KiB; keep the entries and the two zero blocks that end an archive.
    end = len(raw.rstrip(b"\0"))
    end = -(-end // 512) * 512
    return raw[:end] + b"\0" * 1024


def with_size(raw, size_field):
    """The first header's size field replaced (octal text or base-256 bytes), checksum redone."""
    header = bytearray(raw[:512])
    header[124:136] = size_field
    header[148:156] = b" " * 8
    header[148:156] = b"%06o\0 " % sum(header)
    return bytes(header) + raw[512:]


ARCHIVES = {
    "install-tree": [
        member("bin", tarfile.DIRTYPE),
        member("bin/morvellan", data=b"#!/bin/sh\necho morvellan\n", mode=0o755),
        member("lib/morvellan/web-extension/libpage-guard.so", data=b"\x7fELF..."),
        member("lib/current", tarfile.SYMTYPE, link="morvellan"),
        member("share/doc/morvellan/BENIOKU", data="Müşteri… ğüşıöç İ\n".encode()),
        member("share/doc/morvellan/README", tarfile.LNKTYPE, link="share/doc/morvellan/BENIOKU"),
        member("./share/empty", tarfile.DIRTYPE),
    ],
    "dot-root": [member(".", tarfile.DIRTYPE), member("./a//b/./c", data=b"c")],
    "dotdot-path": [member("../outside/evil", data=b"evil")],
    "dotdot-inner": [member("a/../../outside/evil", data=b"evil")],
    "absolute-path": [member(ESCAPE + "/evil", data=b"evil")],
    "symlink-out-then-file": [
        member("l", tarfile.SYMTYPE, link="../outside"),
        member("l/evil", data=b"evil"),
    ],
    "symlink-absolute-then-file": [
        member("l", tarfile.SYMTYPE, link=ESCAPE),
        member("l/evil", data=b"evil"),
    ],
    "symlink-dot-trick": [
        member("a", tarfile.SYMTYPE, link="."),
        member("b", tarfile.SYMTYPE, link="a/.."),
        member("b/outside/evil", data=b"evil"),
    ],
    "symlink-inside-then-file": [
        member("d", tarfile.DIRTYPE),
        member("l", tarfile.SYMTYPE, link="d"),
        member("l/file", data=b"through a link"),
    ],
    "symlink-chain-out": [
        member("d/e", tarfile.DIRTYPE),
        member("d/e/up", tarfile.SYMTYPE, link="../.."),
        member("d/out", tarfile.SYMTYPE, link="e/up/../outside/file"),
    ],
    "symlink-over-file": [
        member("f", data=b"inside"),
        member("f", tarfile.SYMTYPE, link="../outside/file"),
    ],
    "file-then-symlink-write": [
        member("l", tarfile.SYMTYPE, link="../outside/file"),
        member("l", data=b"evil"),
    ],
    "hardlink-out": [member("h", tarfile.LNKTYPE, link="../outside/file")],
    "hardlink-absolute": [member("h", tarfile.LNKTYPE, link=ESCAPE)],
    "hardlink-to-symlink": [
        member("l", tarfile.SYMTYPE, link="../outside/file"),
        member("h", tarfile.LNKTYPE, link="l"),
    ],
    "hardlink-then-write": [
        member("f", data=b"inside"),
        member("h", tarfile.LNKTYPE, link="f"),
        member("h", data=b"again"),
    ],
    "devices": [
        member("null", tarfile.CHRTYPE),
        member("disk", tarfile.BLKTYPE),
        member("pipe", tarfile.FIFOTYPE),
    ],
    "duplicate-dir-file": [member("d", tarfile.DIRTYPE), member("d", data=b"x")],
    "long-name-pax": [member("p/" + "n" * 200 + "/" + "m" * 120, data=b"long")],
    "setuid": [member("s", data=b"#!/bin/sh\n", mode=0o4755)],
}


def archive_seeds(folder):
    for name, members in ARCHIVES.items():
        raw = tar_bytes(members)
        (folder / f"{name}.tar").write_bytes(raw)
        (folder / f"{name}.tar.gz").write_bytes(gzip.compress(raw, mtime=0))
    gnu = tar_bytes([member("g/" + "x" * 150, data=b"gnu long name")], fmt=tarfile.GNU_FORMAT)
    (folder / "long-name-gnu.tar").write_bytes(gnu)
    # Sizes far beyond the data: as octal text, and as the base-256 form for the largest ones.
    one = tar_bytes([member("big", data=b"0123456789")])
    (folder / "huge-size-octal.tar").write_bytes(with_size(one, b"77777777777\0"))
    (folder / "huge-size-base256.tar.gz").write_bytes(
        gzip.compress(with_size(one, b"\x80" + b"\0" * 3 + b"\x7f" + b"\xff" * 7), mtime=0))
    (folder / "negative-size-base256.tar").write_bytes(with_size(one, b"\xff" * 12))
    (folder / "truncated.tar.gz").write_bytes(gzip.compress(tar_bytes(ARCHIVES["install-tree"]), mtime=0)[:150])
    # A gzip header and a few bytes of deflate data: the reader fails to open it without saying why.
    (folder / "cut-gzip-no-message.gz").write_bytes(bytes.fromhex("1f8b080000ffff6f7574730000"))


def minisign_seeds(folder):
    if not shutil.which("minisign"):
        sys.exit("make_seeds.py: the minisign tool is needed for the signature seeds")
    with tempfile.TemporaryDirectory() as temp:
        t = pathlib.Path(temp)
        data = "güncelleme paketi\n".encode()
        (t / "data").write_bytes(data)
        for key in ("a", "b"):
            subprocess.run(["minisign", "-G", "-W", "-p", t / f"{key}.pub", "-s", t / f"{key}.key"],
                           check=True, stdout=subprocess.DEVNULL)

        def sign(key, *flags):
            subprocess.run(["minisign", "-S", "-s", t / f"{key}.key", "-m", t / "data", "-x", t / "sig",
                            "-t", "morvellan 1.5.0", *flags], check=True, stdout=subprocess.DEVNULL)
            return (t / "sig").read_bytes()

        public = (t / "a.pub").read_bytes()
        signed = sign("a")
        seeds = {
            "valid": public + b"\n--\n" + signed + b"\n--\n" + data,
            "valid-crlf": public.replace(b"\n", b"\r\n") + b"\n--\n" + signed.replace(b"\n", b"\r\n")
            + b"\n--\n" + data,
            "valid-base64-signature": public + b"\n--\n" + base64.b64encode(signed) + b"\n--\n"
            + data,
            "legacy": public + b"\n--\n" + sign("a", "-l") + b"\n--\n" + data,
            "other-key": public + b"\n--\n" + sign("b") + b"\n--\n" + data,
            "empty-data": public + b"\n--\n" + signed + b"\n--\n",
            "key-only": public,
            "key-base64": base64.b64encode(public),
        }
        for name, content in seeds.items():
            (folder / name).write_bytes(content)


def main():
    for name, make in (("archive", archive_seeds), ("minisign", minisign_seeds)):
        folder = HERE / "seeds" / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        make(folder)


if __name__ == "__main__":
    main()
