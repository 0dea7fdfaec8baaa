"""A private /tmp/.X11-unix for one test's X server.

The engine's sandboxed web processes reach the X server only through its socket file in
/tmp/.X11-unix (their network namespace has no abstract socket of it), and that folder is shared
by every test and every other X server on the machine. Under a full parallel run the socket file
(and the lock file beside it in /tmp) of a test's running server was seen to vanish, after which
every new web process of that test failed at once ("cannot open display") and took the client
with it. Each test's X server therefore gets a folder of its own: the harness's main thread
enters a mount namespace of its own (mounts made private, so nothing reaches the host) with a
tmpfs on /tmp/.X11-unix, and every process it starts inherits that view. The lock files stay in
the shared /tmp, so display numbers are still handed out without collisions; the network
namespace of the test keeps the servers' abstract sockets apart.
"""

import ctypes
import os

CLONE_NEWNS = 0x00020000
MS_PRIVATE = 1 << 18
MS_REC = 0x4000
SOCKET_DIR = b"/tmp/.X11-unix"

_libc = ctypes.CDLL(None, use_errno=True)
_libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong, ctypes.c_char_p]


MNT_DETACH = 2
_libc.umount2.argtypes = [ctypes.c_char_p, ctypes.c_int]

# The harness's main thread leaves the host's mount namespace once, for good: going back with
# setns() is refused as soon as the thread has started threads of its own (they share its
# filesystem state), and nothing of the test needs the host's mount table.
_in_private_namespace = False


def _enter_private_namespace():
    global _in_private_namespace
    if _in_private_namespace:
        return
    if _libc.unshare(CLONE_NEWNS) != 0:
        error = ctypes.get_errno()
        raise OSError(error, "unshare(CLONE_NEWNS): " + os.strerror(error))
    if _libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        error = ctypes.get_errno()
        raise OSError(error, "mount --make-rprivate /: " + os.strerror(error))
    _in_private_namespace = True


class PrivateXSocketDir:
    """A tmpfs on /tmp/.X11-unix from now until close(), in the harness's private mount namespace;
    the processes started meanwhile keep it for as long as they run."""

    def __init__(self):
        _enter_private_namespace()
        os.makedirs(SOCKET_DIR, mode=0o1777, exist_ok=True)
        if _libc.mount(b"tmpfs", SOCKET_DIR, b"tmpfs", 0, b"mode=1777") != 0:
            error = ctypes.get_errno()
            raise OSError(error, "mount tmpfs /tmp/.X11-unix: " + os.strerror(error))
        self._mounted = True

    def close(self):
        if self._mounted:
            _libc.umount2(SOCKET_DIR, MNT_DETACH)
            self._mounted = False
