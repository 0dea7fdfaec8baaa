"""A private network namespace for one test: loopback up, and a veth pair that lives entirely
inside the namespace, so a default route can be added and removed without touching the host.
With the route the web engine's network monitor reports online, without it offline; loopback
(the panel server on the fixed ports of the test record) works either way.

The harness process itself enters the namespace (only its main thread, which starts every
process), so every process of the test, the panel server included, shares it; the fixed ports
of the test record then never collide with another test or another run on the same machine.
"""

import ctypes
import os
import subprocess

CLONE_NEWNET = 0x40000000
_libc = ctypes.CDLL(None, use_errno=True)

IP = "/usr/sbin/ip" if os.path.exists("/usr/sbin/ip") else "/sbin/ip"
ADRES = "10.203.0.2/24"
AG_GECIDI = "10.203.0.1"


class AgAlaniYok(RuntimeError):
    pass


def _ip(*argumanlar):
    subprocess.run([IP, *argumanlar], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class AgAlani:
    def __init__(self, cevrimici=True):
        self._eski = os.open("/proc/self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
        if _libc.unshare(CLONE_NEWNET) != 0:
            hata = ctypes.get_errno()
            os.close(self._eski)
            raise AgAlaniYok(f"ağ alanı kurulamadı: {os.strerror(hata)} (root gerekir)")
        self._icerde = True
        try:
            _ip("link", "set", "lo", "up")
            _ip("link", "add", "mv0", "type", "veth", "peer", "name", "mv1")
            _ip("link", "set", "mv1", "up")
            _ip("link", "set", "mv0", "up")
            _ip("addr", "add", ADRES, "dev", "mv0")
            self._cevrimici = False
            self.cevrimici(cevrimici)
        except BaseException:
            self.kapat()
            raise

    def cevrimici(self, acik):
        """Adds (True) or removes (False) the default route."""
        if acik and not self._cevrimici:
            _ip("route", "add", "default", "via", AG_GECIDI, "dev", "mv0")
        elif not acik and self._cevrimici:
            _ip("route", "del", "default")
        self._cevrimici = acik

    @property
    def cevrimici_mi(self):
        return self._cevrimici

    def kapat(self):
        """Back to the original namespace; the private one goes when its last process has."""
        if self._icerde:
            if _libc.setns(self._eski, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
            os.close(self._eski)
            self._icerde = False
