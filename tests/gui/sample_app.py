#!/usr/bin/python3
"""A small GTK program that stands in for the client in the harness's own tests: one window
with a role, a minimum size, a red icon, a text field and a button; what happens is printed on
stdout.

  sample_app.py window ROLE                 window labelled ROLE (WM_WINDOW_ROLE), min 300x200;
                                            prints "text:<entry>" on Enter, "clicked" on the button
  sample_app.py notification TITLE BODY     sends one GNotification and ends
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib, Gtk  # noqa: E402


def window(role):
    w = Gtk.Window(title="Örnek")
    w.set_role(role)
    w.set_default_size(640, 480)
    w.set_size_request(300, 200)
    # A 16x16 icon of one opaque red, so its pixels are known to the test.
    icon = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, 16, 16)
    icon.fill(0xFF0000FF)
    w.set_icon(icon)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    entry = Gtk.Entry()
    entry.connect("activate", lambda g: print("text:" + g.get_text(), flush=True))
    button = Gtk.Button(label="Tamam")
    button.connect("clicked", lambda *_: print("clicked", flush=True))
    box.pack_start(entry, False, False, 0)
    box.pack_start(button, False, False, 0)
    w.add(box)
    w.connect("destroy", Gtk.main_quit)
    w.show_all()
    entry.grab_focus()
    Gtk.main()


def notification(title, body):
    app = Gtk.Application(application_id="com.example.MorvellanOrnek",
                               flags=Gio.ApplicationFlags.NON_UNIQUE)

    def on_activate(u):
        b = Gio.Notification.new(title)
        b.set_body(body)
        u.send_notification(None, b)
        # GNotification sends asynchronously; give the call a moment on the loop, then end.
        GLib.timeout_add(500, u.quit)
        u.hold()

    app.connect("activate", on_activate)
    app.run([sys.argv[0]])


if __name__ == "__main__":
    if sys.argv[1] == "window":
        window(sys.argv[2])
    else:
        notification(sys.argv[2], sys.argv[3])
