"""The test's Wayland session: weston with its headless backend (no GPU, no screen, no seat),
what the compositor says about the client's windows (its scene graph, through the debug
protocol), and screenshots (its screenshooter, which weston grants only with the debug protocol
on).

Weston's headless backend has no input devices and Debian ships no way to inject any: keys and
pointer can't reach a client here. Tests act through the accessibility bus instead, as assistive
technology does."""

import dataclasses
import os
import re
import subprocess

from .wait_until import wait_until

SCREEN_SIZE = (1920, 1080)
SOCKET = "wayland-morvellan"
WESTON = "/usr/bin/weston"


@dataclasses.dataclass
class Toplevel:
    """One xdg_toplevel surface as the compositor's scene graph shows it."""

    surface: int             # the surface's id in its client's connection (stays while it lives)
    pid: int | None
    title: str | None
    x: int                   # the surface in output coordinates, client-side shadows included
    y: int
    width: int
    height: int


class Compositor:
    def __init__(self, processes, env, temp_dir):
        self.runtime_dir = env["XDG_RUNTIME_DIR"]
        self.name = SOCKET
        self.env = dict(env, WAYLAND_DISPLAY=SOCKET)
        self.env.pop("DISPLAY", None)
        self._temp_dir = temp_dir
        config = os.path.join(temp_dir, "weston.ini")
        with open(config, "w", encoding="utf-8") as f:
            # No panel or clock of the shell's own: the only windows are the client's.
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n")
        self.weston = processes.start(
            "weston",
            [WESTON, "--backend=headless-backend.so", f"--socket={SOCKET}", "--use-pixman",
             f"--width={SCREEN_SIZE[0]}", f"--height={SCREEN_SIZE[1]}", "--debug",
             f"--config={config}"],
            self.env)
        wait_until(self._ready, 20, "weston")

    def _ready(self):
        if not self.weston.is_running():
            raise RuntimeError("weston başlamadı: " + self.weston.stderr()[-2000:])
        if not os.path.exists(os.path.join(self.runtime_dir, SOCKET)):
            return False
        return "Layer" in self.scene_graph()

    def is_running(self):
        return self.weston.is_running()

    # -- windows -------------------------------------------------------------------------------

    def scene_graph(self):
        r = subprocess.run(["weston-debug", "scene-graph"], env=self.env, capture_output=True,
                           text=True, timeout=30)
        return r.stdout

    def windows(self, pid=None):
        """The mapped top-level windows, optionally only those of one process."""
        result = []
        view = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), surface ID (\d+), "
                          r"top-level window '(.*)' of [^\n]*\):\n\s+position: \((-?\d+), (-?\d+)\) -> "
                          r"\((-?\d+), (-?\d+)\)")
        for m in view.finditer(self.scene_graph()):
            x, y, right, bottom = (int(m.group(i)) for i in range(4, 8))
            t = Toplevel(surface=int(m.group(2)), pid=int(m.group(1)), title=m.group(3), x=x, y=y,
                         width=right - x, height=bottom - y)
            if pid is None or t.pid == pid:
                result.append(t)
        # A surface may show in more than one view (one per output); one entry each.
        unique = {t.surface: t for t in result}
        return sorted(unique.values(), key=lambda t: t.surface)

    # -- evidence ------------------------------------------------------------------------------

    def screenshot(self, path):
        """Writes the output to `path` (PNG) through weston-screenshooter, which saves into its
        working folder under a name of its own."""
        folder = os.path.join(self._temp_dir, "ekran-goruntusu")
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, capture_output=True,
                       timeout=30, check=True)
        shots = [k for k in os.listdir(folder) if k.endswith(".png")]
        if not shots:
            raise RuntimeError("weston-screenshooter görüntü yazmadı")
        os.replace(os.path.join(folder, shots[0]), path)
        return path
