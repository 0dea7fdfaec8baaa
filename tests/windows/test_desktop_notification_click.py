#!/usr/bin/python3
"""Clicking a notification under Wine on Xvfb: the probe shows a notification that leads to a
window, then one that leads to a file; xdotool clicks the client's icon in Wine's notification
area (Wine shows the balloons there but reports no click on a balloon itself), and each click
must run the action of the notification shown last, with its target.

Usage: test_desktop_notification_click.py PROBE.exe
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_display import lines, wait_for, windows_path, wine_display  # noqa: E402


def main():
    probe = os.path.abspath(sys.argv[1])
    with wine_display() as env, tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "clicks.txt")
        proc = subprocess.Popen(["wine", probe, windows_path(env, out)], env=env)
        try:
            wait_for(lambda: "ready" in lines(out), 60, "the probe")
            tray = subprocess.run(["xdotool", "search", "--sync", "--name", "Wine System Tray"], env=env, check=True,
                                  capture_output=True, text=True).stdout.split()[0]
            for expected in ["window p-1", "file C:\\indirilenler\\rapor.pdf"]:
                before = len(lines(out))
                # The client's icon is the first in the area.
                subprocess.run(["xdotool", "mousemove", "--window", tray, "8", "10", "click", "1"], env=env, check=True)
                wait_for(lambda: len(lines(out)) > before, 20, "the click's action")
                got = lines(out)[before:]
                if got != [expected]:
                    print(f"click gave {got}, expected {[expected]}", file=sys.stderr)
                    return 1
            return proc.wait(timeout=20)
        finally:
            if proc.poll() is None:
                proc.kill()


if __name__ == "__main__":
    sys.exit(main())
