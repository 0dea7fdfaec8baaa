"""Processes the harness starts: each in its own process group, stopped by its own id, and a
sweep for descendants that outlived their parent (the harness is their subreaper)."""

import ctypes
import os
import signal
import subprocess
import time

PR_SET_CHILD_SUBREAPER = 36

_libc = ctypes.CDLL(None, use_errno=True)
# Orphans of our children (for example a web process whose parent died) become ours, so the
# sweep can find and stop them by id instead of leaving them running.
_libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def _cocuklar():
    """Process ids whose parent is this process."""
    benim = os.getpid()
    sonuc = []
    for ad in os.listdir("/proc"):
        if not ad.isdigit():
            continue
        try:
            with open(f"/proc/{ad}/stat", "rb") as f:
                alanlar = f.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if int(alanlar[1]) == benim:
            sonuc.append(int(ad))
    return sonuc


class Surec:
    def __init__(self, ad, popen, stdout_yolu=None, stderr_yolu=None):
        self.ad = ad
        self.popen = popen
        self.pid = popen.pid
        self.stdout_yolu = stdout_yolu
        self.stderr_yolu = stderr_yolu

    def calisiyor(self):
        return self.popen.poll() is None

    @property
    def donus_kodu(self):
        return self.popen.poll()

    def sinyal(self, sinyal):
        if self.calisiyor():
            os.kill(self.pid, sinyal)

    def grup_sinyali(self, sinyal):
        try:
            os.killpg(self.pid, sinyal)
        except (ProcessLookupError, PermissionError):
            pass

    def stdout(self):
        return _oku(self.stdout_yolu)

    def stderr(self):
        return _oku(self.stderr_yolu)

    def durdur(self, nazik_sure=3.0):
        """SIGTERM to its group, SIGKILL after `nazik_sure`; returns the exit status."""
        if self.calisiyor():
            self.grup_sinyali(signal.SIGTERM)
            try:
                self.popen.wait(nazik_sure)
            except subprocess.TimeoutExpired:
                pass
        # Whatever is left of its group goes as well.
        self.grup_sinyali(signal.SIGKILL)
        try:
            self.popen.wait(10)
        except subprocess.TimeoutExpired:
            pass
        return self.popen.returncode


def _oku(yol):
    if not yol:
        return ""
    try:
        with open(yol, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


class SurecYoneticisi:
    def __init__(self, gunluk_klasoru):
        self.gunluk_klasoru = gunluk_klasoru
        self.surecler = []

    def baslat(self, ad, argv, env, stdout=None, stdin=subprocess.DEVNULL, cwd=None, pass_fds=()):
        """Starts argv in a new session. Output goes to files in the log folder unless `stdout`
        is subprocess.PIPE (for tools that print a ready line)."""
        sira = len(self.surecler)
        stdout_yolu = stderr_yolu = None
        if stdout is None:
            stdout_yolu = os.path.join(self.gunluk_klasoru, f"{sira:02d}-{ad}.out")
            stdout = open(stdout_yolu, "wb")
        stderr_yolu = os.path.join(self.gunluk_klasoru, f"{sira:02d}-{ad}.err")
        with open(stderr_yolu, "wb") as hata:
            popen = subprocess.Popen(argv, env=env, stdin=stdin, stdout=stdout, stderr=hata,
                                     cwd=cwd, start_new_session=True, pass_fds=pass_fds)
        if stdout_yolu:
            stdout.close()
        surec = Surec(ad, popen, stdout_yolu, stderr_yolu)
        self.surecler.append(surec)
        return surec

    def hepsini_durdur(self, bekleme=5.0):
        """Stops every process in reverse start order, then waits `bekleme` seconds for orphans
        left to us (a web process whose parent just exited) to end on their own; whatever still
        runs then is killed and its name returned (a stray)."""
        for surec in reversed(self.surecler):
            surec.durdur()
        bilinen = {s.pid for s in self.surecler}
        kalanlar = []
        son = time.monotonic() + bekleme
        while True:
            canli = []
            for pid in _cocuklar():
                if pid in bilinen:
                    continue
                if _ad(pid) is None:  # a zombie: reap it
                    try:
                        os.waitpid(pid, os.WNOHANG)
                    except ChildProcessError:
                        pass
                else:
                    canli.append(pid)
            if not canli:
                break
            if time.monotonic() >= son:
                for pid in canli:
                    ad = _ad(pid)
                    try:
                        os.kill(pid, signal.SIGKILL)
                        os.waitpid(pid, 0)
                    except (ProcessLookupError, ChildProcessError):
                        continue
                    if ad:
                        kalanlar.append(ad)
                break
            time.sleep(0.05)
        self.surecler.clear()
        return kalanlar


def _ad(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            veri = f.read()
        durum = veri.rsplit(b")", 1)[1].split()[0]
        if durum == b"Z":
            return None
        return veri[veri.index(b"(") + 1:veri.rindex(b")")].decode(errors="replace") + f"[{pid}]"
    except OSError:
        return None
