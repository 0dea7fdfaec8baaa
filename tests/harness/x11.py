"""The test's X display: Xvfb with openbox, what X says about the client's windows (xprop,
xwininfo), keys and pointer through xdotool (XTEST), keyboard layouts, screenshots."""

import dataclasses
import os
import random
import re
import subprocess
import time

from .wait_until import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN_SIZE = (1920, 1080)


@dataclasses.dataclass
class WindowInfo:
    """One top-level client window as X and the window manager see it."""

    xid: int                     # X window id of the client window (not openbox's frame)
    pid: int | None                 # _NET_WM_PID
    role: str | None                 # WM_WINDOW_ROLE: the client's window label
    title: str | None              # _NET_WM_NAME (UTF-8), else WM_NAME
    wm_class: tuple                    # WM_CLASS (instance, class)
    x: int                          # client area, root coordinates
    y: int
    width: int
    height: int
    frame: tuple                  # _NET_FRAME_EXTENTS (left, right, top, bottom)
    mapped: bool                  # map state IsViewable
    wm_state: str | None           # WM_STATE: "Normal", "Iconic", "Withdrawn"
    net_wm_state: tuple               # _NET_WM_STATE atoms
    min_size: tuple | None             # WM_NORMAL_HINTS minimum size
    max_size: tuple | None            # WM_NORMAL_HINTS maximum size

    @property
    def iconified(self):
        return self.wm_state == "Iconic" or "_NET_WM_STATE_HIDDEN" in self.net_wm_state

    @property
    def maximized(self):
        return ("_NET_WM_STATE_MAXIMIZED_VERT" in self.net_wm_state and
                "_NET_WM_STATE_MAXIMIZED_HORZ" in self.net_wm_state)

    @property
    def fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.net_wm_state

    @property
    def frame_position(self):
        """Top-left corner of openbox's frame, where a window placement is measured from."""
        left, _, top, _ = self.frame or (0, 0, 0, 0)
        return (self.x - left, self.y - top)

    @property
    def size(self):
        return (self.width, self.height)


class Display:
    def __init__(self, processes, env, temp_dir):
        self._processes = processes
        # Each test's X server runs in the test's own network namespace, where its abstract socket
        # is private, but its socket file in /tmp/.X11-unix is shared by all (unless the Env gave it a
        # folder of its own: x_socket_dir.py). Choosing the number
        # itself (-displayfd alone) the server unlinks that file of a server in another namespace
        # before it finds the display taken; with the number given it checks the lock first. Web
        # processes in the engine's sandbox reach the display only through that file.
        rng = random.Random()
        for attempt in range(50):
            display_number = self._start_xvfb(processes, env, rng.randrange(100, 5000))
            if display_number:
                break
        else:
            raise RuntimeError("Xvfb başlamadı: " + self.xvfb.stderr())
        self.name = ":" + display_number.decode().strip()
        self.env = dict(env, DISPLAY=self.name)

        rc = os.path.join(temp_dir, "openbox-rc.xml")
        with open(os.path.join(HERE, "openbox-rc.xml"), encoding="utf-8") as f:
            content = f.read()
        with open(rc, "w", encoding="utf-8") as f:
            f.write(content)
        self.openbox = processes.start(
            "openbox", ["/usr/bin/openbox", "--sm-disable", "--config-file", rc], self.env)
        wait_until(self._wm_ready, 20, "openbox pencere yöneticisi")
        self.keyboard_layout("us")

    def _start_xvfb(self, processes, env, number):
        """Starts Xvfb on display `number`; returns the number it reports once it accepts
        clients (bytes ending in a newline), or b"" when that display was taken."""
        read, write = os.pipe()
        try:
            self.xvfb = processes.start(
                "xvfb",
                ["/usr/bin/Xvfb", f":{number}", "-displayfd", str(write), "-screen", "0",
                 f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24", "-nolisten", "tcp", "-noreset",
                 "-dpi", "96", "+extension", "RANDR"],
                env, pass_fds=(write,))
            os.close(write)
            write = None
            display_number = b""
            while not display_number.endswith(b"\n"):
                chunk = os.read(read, 16)
                if not chunk:
                    self.xvfb.stop()
                    return b""
                display_number += chunk
            return display_number
        finally:
            os.close(read)
            if write is not None:
                os.close(write)

    def is_running(self):
        return self.xvfb.is_running()

    # -- running tools -------------------------------------------------------------------------

    def run(self, *argv, check=True):
        r = subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=60)
        if check and r.returncode != 0:
            raise RuntimeError(f"{argv[0]} başarısız ({r.returncode}): {r.stderr.strip()}")
        return r.stdout

    def _wm_ready(self):
        output = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in output

    # -- windows -------------------------------------------------------------------------------

    def client_windows(self):
        """Ids of the windows openbox manages (_NET_CLIENT_LIST), minimised ones included."""
        output = self.run("xprop", "-root", "_NET_CLIENT_LIST", check=False)
        return [int(k, 16) for k in re.findall(r"0x[0-9a-fA-F]+", output.split("=", 1)[-1])]

    def window_info(self, xid):
        """Everything about one window, or None once it is gone."""
        r = subprocess.run(
            ["xprop", "-id", str(xid), "_NET_WM_PID", "WM_WINDOW_ROLE", "_NET_WM_NAME",
             "WM_NAME", "WM_CLASS", "WM_STATE", "_NET_WM_STATE", "_NET_FRAME_EXTENTS",
             "WM_NORMAL_HINTS"],
            env=self.env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            return None
        p = r.stdout
        w = subprocess.run(["xwininfo", "-id", str(xid)], env=self.env, capture_output=True,
                           text=True, timeout=30)
        if w.returncode != 0:
            return None
        g = w.stdout

        def value(name):
            m = re.search(rf"^{name}\([^)]*\) = (.*)$", p, re.M)
            return m.group(1) if m else None

        def text(name):
            d = value(name)
            if d is None:
                return None
            m = re.match(r'"((?:[^"\\]|\\.)*)"', d)
            return _xprop_text(m.group(1)) if m else None

        def number(name):
            m = re.search(rf"{name}:\s+(-?\d+)", g)
            return int(m.group(1)) if m else 0

        pid = value("_NET_WM_PID")
        wm_class = re.findall(r'"((?:[^"\\]|\\.)*)"', value("WM_CLASS") or "")
        frame = value("_NET_FRAME_EXTENTS")
        net = value("_NET_WM_STATE")
        wm = re.search(r"window state: (\w+)", p)
        min_size = re.search(r"program specified minimum size: (\d+) by (\d+)", p)
        max_size = re.search(r"program specified maximum size: (\d+) by (\d+)", p)
        return WindowInfo(
            xid=xid,
            pid=int(pid) if pid and pid.strip().isdigit() else None,
            role=text("WM_WINDOW_ROLE"),
            title=text("_NET_WM_NAME") if text("_NET_WM_NAME") is not None else text("WM_NAME"),
            wm_class=tuple(_xprop_text(s) for s in wm_class),
            x=number("Absolute upper-left X"),
            y=number("Absolute upper-left Y"),
            width=number("Width"),
            height=number("Height"),
            frame=tuple(int(s) for s in frame.split(",")) if frame else None,
            mapped="IsViewable" in g,
            wm_state=wm.group(1) if wm else None,
            net_wm_state=tuple(s.strip() for s in net.split(",")) if net else (),
            min_size=(int(min_size.group(1)), int(min_size.group(2))) if min_size else None,
            max_size=(int(max_size.group(1)), int(max_size.group(2))) if max_size else None,
        )

    def windows(self, pid=None):
        """Managed windows, optionally only those of one process."""
        result = []
        for xid in self.client_windows():
            info = self.window_info(xid)
            if info is not None and (pid is None or info.pid == pid):
                result.append(info)
        return result

    def window_icon(self, xid):
        """_NET_WM_ICON as a list of (width, height, [ARGB pixels])."""
        # xprop draws icons as text art unless told to print the plain numbers.
        output = self.run("xprop", "-len", str(64 << 20), "-id", str(xid),
                              "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON", check=False)
        if "=" not in output:
            return []
        numbers = [int(s) for s in re.findall(r"\d+", output.split("=", 1)[1])]
        icons = []
        i = 0
        while i + 2 <= len(numbers):
            g, y = numbers[i], numbers[i + 1]
            icons.append((g, y, numbers[i + 2:i + 2 + g * y]))
            i += 2 + g * y
        return icons

    # -- acting on windows ---------------------------------------------------------------------

    def present(self, xid):
        """Activates the window and waits until it has the input focus."""
        self.run("xdotool", "windowactivate", "--sync", str(xid), check=False)
        wait_until(lambda: self.focused_window() == xid, 10, f"pencere {xid:#x} odağa gelsin")

    def focused_window(self):
        output = self.run("xdotool", "getwindowfocus", check=False).strip()
        return int(output) if output.isdigit() else None

    def minimize(self, xid):
        self.run("xdotool", "windowminimize", "--sync", str(xid))

    def resize(self, xid, width, height):
        """Asks for a new client size through the window manager (as a user drag would)."""
        self.run("xdotool", "windowsize", str(xid), str(width), str(height))

    def move(self, xid, x, y):
        self.run("xdotool", "windowmove", str(xid), str(x), str(y))

    def close(self, xid):
        """Closes the window the way its close button does (_NET_CLOSE_WINDOW through the WM)."""
        self.run("wmctrl", "-i", "-c", hex(xid))

    def change_state(self, xid, add=(), remove=()):
        """Adds or removes _NET_WM_STATE flags through the WM, e.g. add=("maximized_vert",
        "maximized_horz") or ("fullscreen",)."""
        if add:
            self.run("wmctrl", "-i", "-r", hex(xid), "-b", "add," + ",".join(add))
        if remove:
            self.run("wmctrl", "-i", "-r", hex(xid), "-b", "remove," + ",".join(remove))

    def key(self, *keys, window=None):
        """Key presses through XTEST (as a keyboard would), e.g. key("ctrl+2"). With `window`
        that window is activated first."""
        if window is not None:
            self.present(window)
        self.run("xdotool", "key", "--clearmodifiers", "--delay", "40", *keys)

    def write(self, text, window=None):
        if window is not None:
            self.present(window)
        self.run("xdotool", "type", "--clearmodifiers", "--delay", "20", text)

    def click(self, xid, x, y, button=1, clicks=1):
        """A pointer click (or `clicks` of them, 0.3 s apart) at (x, y) relative to the client
        window's top-left corner."""
        self.run("xdotool", "mousemove", "--sync", "--window", str(xid), str(int(x)),
                      str(int(y)), "click", "--repeat", str(clicks), "--delay", "300", str(button))

    def keyboard_layout(self, layout, variant=None):
        """Switches the keyboard layout of the display (e.g. "us", "tr")."""
        argv = ["setxkbmap", "-display", self.name, "-layout", layout]
        if variant:
            argv += ["-variant", variant]
        # setxkbmap runs xkbcomp, which now and then fails to hand the server its result on a
        # loaded machine ("Error loading new keyboard description"); a second try succeeds.
        for attempt in range(3):
            try:
                self.run(*argv)
                return
            except RuntimeError:
                if attempt == 2:
                    raise
                time.sleep(0.5)

    def screenshot(self, path):
        self.run("/usr/bin/import", "-display", self.name, "-window", "root", path)
        return path


def _xprop_text(escaped):
    """xprop prints UTF8_STRING values with C escapes for some bytes; undo them."""
    unescaped = bytearray()
    i = 0
    raw = escaped.encode("utf-8")
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):
            s = raw[i + 1:i + 4]
            if re.fullmatch(rb"[0-7]{3}", s):
                unescaped.append(int(s, 8))
                i += 4
                continue
            unescaped.append(raw[i + 1])
            i += 2
            continue
        unescaped.append(c)
        i += 1
    return unescaped.decode("utf-8", "replace")
