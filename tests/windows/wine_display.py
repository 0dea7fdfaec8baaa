"""The display the Windows tests run on: a private Xvfb with openbox, Wine in a prefix of the
test's own (made when missing), helpers to wait and to read a probe's output file."""

import contextlib
import os
import subprocess
import tempfile
import time


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def windows_path(env, path):
    return subprocess.run(["winepath", "-w", path], env=env, check=True, capture_output=True,
                          text=True).stdout.strip()


@contextlib.contextmanager
def wine_display():
    """Yields the environment for wine and xdotool on a fresh display."""
    env = dict(os.environ)
    env.setdefault("WINEPREFIX", os.path.join(tempfile.gettempdir(), "morvellan-wine-tests"))
    env["WINEDEBUG"] = "-all"
    # No Mono or Gecko installers asked for when the prefix is made, nothing written into the
    # host's desktop menus.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;winemenubuilder.exe=d"
    display = ":%d" % (120 + os.getpid() % 500)
    # -noreset: a server without clients resets, and with it the keyboard layout.
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            stderr=subprocess.DEVNULL)
    env["DISPLAY"] = display
    wm = None
    try:
        wait_for(lambda: subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode == 0, 20, "Xvfb")
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.isdir(env["WINEPREFIX"]):
            subprocess.run(["wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        yield env
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        if wm:
            wm.kill()
        xvfb.kill()
