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
import socket
import subprocess

CLONE_NEWNET = 0x40000000
_libc = ctypes.CDLL(None, use_errno=True)

IP = "/usr/sbin/ip" if os.path.exists("/usr/sbin/ip") else "/sbin/ip"
ADDRESS = "10.203.0.2/24"
GATEWAY = "10.203.0.1"


class NoNetNamespace(RuntimeError):
    pass


def _ip(*args):
    subprocess.run([IP, *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class NetNamespace:
    def __init__(self, online=True):
        self._old_ns = os.open("/proc/self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
        if _libc.unshare(CLONE_NEWNET) != 0:
            error = ctypes.get_errno()
            os.close(self._old_ns)
            raise NoNetNamespace(f"ağ alanı kurulamadı: {os.strerror(error)} (root gerekir)")
        self._inside = True
        try:
            _ip("link", "set", "lo", "up")
            _ip("link", "add", "mv0", "type", "veth", "peer", "name", "mv1")
            _ip("link", "set", "mv1", "up")
            _ip("link", "set", "mv0", "up")
            _ip("addr", "add", ADDRESS, "dev", "mv0")
            self._online = False
            self.online(online)
        except BaseException:
            self.close()
            raise

    def online(self, on):
        """Adds (True) or removes (False) the default route."""
        if on and not self._online:
            _ip("route", "add", "default", "via", GATEWAY, "dev", "mv0")
        elif not on and self._online:
            _ip("route", "del", "default")
        self._online = on

    @property
    def is_online(self):
        return self._online

    def close(self):
        """Back to the original namespace; the private one goes when its last process has."""
        if self._inside:
            if _libc.setns(self._old_ns, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
            os.close(self._old_ns)
            self._inside = False


class InnerNamespace:
    """A network namespace inside the test's own, for clients whose only way out is a socket the
    test made there (a proxy's listening socket, `listen(port)`): loopback and a default route
    that leads nowhere (so the desktop counts as online), nothing else. The servers of the test
    stay outside. Like the test's own namespace it is entered by the harness's main thread only,
    for the time it starts a process (`inside`)."""

    def __init__(self):
        self._outer = os.open("/proc/self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
        if _libc.unshare(CLONE_NEWNET) != 0:
            error = ctypes.get_errno()
            os.close(self._outer)
            raise NoNetNamespace(f"iç ağ alanı kurulamadı: {os.strerror(error)}")
        try:
            self._inner = os.open("/proc/self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
            _ip("link", "set", "lo", "up")
            _ip("link", "add", "mv0", "type", "veth", "peer", "name", "mv1")
            _ip("link", "set", "mv1", "up")
            _ip("link", "set", "mv0", "up")
            _ip("addr", "add", ADDRESS, "dev", "mv0")
            _ip("route", "add", "default", "via", GATEWAY, "dev", "mv0")
        finally:
            self._leave()

    def _leave(self):
        if _libc.setns(self._outer, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns")

    def inside(self, start):
        """Runs `start()` (which starts processes) inside; returns what it returns."""
        if _libc.setns(self._inner, CLONE_NEWNET) != 0:
            raise OSError(ctypes.get_errno(), "setns")
        try:
            return start()
        finally:
            self._leave()

    def listen(self, port):
        """A TCP socket listening on 127.0.0.1:`port` in here, to hand to a process outside."""
        def make():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind(("127.0.0.1", port))
            s.listen(64)
            return s
        return self.inside(make)

    def close(self):
        for fd in (self._inner, self._outer):
            try:
                os.close(fd)
            except OSError:
                pass
