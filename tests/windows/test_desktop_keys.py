#!/usr/bin/python3
"""Menu shortcuts of the Win32 backend with keys from outside: the key probe runs under Wine on
a private Xvfb display with openbox, xdotool presses keys through XTEST on the US and the
Turkish (Q) layout, and every key must give exactly the menu event the shortcut names, or none.

Usage: test_desktop_keys.py PROBE.exe   (WINEPREFIX: a prefix of the test's own, made if missing)
"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_display import lines, wait_for, windows_path, wine_display  # noqa: E402

# (xdotool key, menu event or None): the same shortcuts on both layouts, reached by the keys
# each layout has for them.
COMMON = [
    ("ctrl+n", "yeni_pencere"),
    ("ctrl+shift+m", "git:/musteriler/yeni"),
    ("ctrl+shift+p", "git:/policeler/yeni"),
    ("ctrl+shift+o", "tarayicida_ac"),
    ("ctrl+f", "ara"),
    ("ctrl+r", "yenile"),
    ("ctrl+1", "git:/"),
    ("ctrl+2", "git:/musteriler"),
    ("ctrl+3", "git:/policeler"),
    ("ctrl+shift+3", "git:/policeler?durum=yaklasan"),  # "#" on US, "^" on Turkish
    ("ctrl+4", "git:/notlar"),
    ("ctrl+0", "gercek"),
    ("ctrl+minus", "kucult"),
    ("ctrl+comma", "git:/ayarlar"),
    ("ctrl+KP_Add", "buyut"),
    ("ctrl+KP_Subtract", "kucult"),
    # Editing keys stay with the focused field; plain keys are typing.
    ("ctrl+c", None),
    ("ctrl+a", None),
    ("3", None),
]
LAYOUTS = {
    "us": COMMON + [
        ("ctrl+equal", "buyut"),
        ("ctrl+bracketleft", "geri"),
        ("ctrl+bracketright", "ileri"),
        ("ctrl+shift+bracketleft", None),  # types "{": not Ctrl+[
        ("ctrl+shift+equal", None),  # types "+"
    ],
    "tr": COMMON + [
        ("ctrl+shift+0", "buyut"),  # "=" is Shift+0
        # The keys where US has "[" and "]", known by their place (scan codes 0x1a, 0x1b).
        ("ctrl+gbreve", "geri", 0x1A),
        ("ctrl+udiaeresis", "ileri", 0x1B),
        ("ctrl+idotless", None),  # the US "i" place: Ctrl+I, which is no shortcut
        ("bracketleft", None),  # AltGr+8 types "[" into the field
        ("equal", None),
    ],
}
# What the plain keys must have typed into the field, in order (other keys may add characters
# between them: Wine types "ı" for Ctrl+ı).
TYPED = {"us": "3", "tr": "3[="}


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, **kw)


def check_layout(probe, layout, keys, env, work):
    run(["setxkbmap", layout], env=env)
    # Wine reads the X layout when its processes start: a fresh server for each layout.
    subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
    events = os.path.join(work, "events-" + layout + ".txt")
    wine_events = windows_path(env, events)
    # The probe also writes each key press as Windows reports it (key:vk:scan).
    proc = subprocess.Popen(["wine", probe, wine_events], env=env)
    failures = []
    try:
        wait_for(lambda: lines(events)[:1] in (["ready"], ["no menu bar"]), 60, "the probe window")
        if lines(events)[0] != "ready":
            return [f"{layout}: the window has no menu bar"]
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "morvellan-keys"], env=env, check=True,
                                capture_output=True, text=True).stdout.split()[0]
        run(["xdotool", "windowactivate", "--sync", window], env=env)
        time.sleep(0.5)
        for key, expected, *place in keys:
            before = len(lines(events))
            run(["xdotool", "key", "--clearmodifiers", key], env=env)
            # A key that sends nothing is known only by a key after it that does: a marker.
            run(["xdotool", "key", "ctrl+4"], env=env)
            wait_for(lambda: len(lines(events)) > before and lines(events)[-1] == "git:/notlar", 10,
                     layout + " " + key)
            got = [l for l in lines(events)[before:-1] if not l.startswith("key:")]
            want = [expected] if expected else []
            scans = [int(l.split(":")[2]) for l in lines(events)[before:] if l.startswith("key:")]
            if place and place[0] not in scans:
                # Wine 8 maps xkb's Turkish keys ğ and ü to VK_OEM_1 and VK_OEM_COMMA with made-up
                # scan codes (0x61, 0x62): their place on the keyboard is lost before the program
                # sees them, so no rule can tell them from other keys there. Windows' own Turkish
                # layout reports them at 0x1a and 0x1b.
                print(f"{layout}: {key}: not checked, the system reports no place for it (scan codes {scans})",
                      file=sys.stderr)
                continue
            if got != want:
                failures.append(f"{layout}: {key} gave {got}, expected {want}")
        run(["xdotool", "key", "ctrl+q"], env=env)
        proc.wait(timeout=20)
        text = [l for l in lines(events) if l.startswith("text:")]
        field = text[0][len("text:"):] if len(text) == 1 else ""
        rest = iter(field)
        if len(text) != 1 or not all(c in rest for c in TYPED[layout]):
            failures.append(f"{layout}: the field holds {text}, expected {TYPED[layout]!r} in it")
    finally:
        if proc.poll() is None:
            proc.kill()
    return failures


def main():
    probe = os.path.abspath(sys.argv[1])
    failures = []
    with wine_display() as env, tempfile.TemporaryDirectory() as work:
        for layout, keys in LAYOUTS.items():
            failures += check_layout(probe, layout, keys, env, work)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
