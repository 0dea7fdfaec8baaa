#!/usr/bin/python3
"""A small GTK program that stands in for the client in the harness's own tests: one window
with a role, a minimum size, a red icon, a text field and a button; what happens is printed on
stdout.

  ornek_uygulama.py pencere ROL      window labelled ROL (WM_WINDOW_ROLE), min 300x200
  ornek_uygulama.py bildirim BASLIK GOVDE   sends one GNotification and ends
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib, Gtk  # noqa: E402


def pencere(rol):
    w = Gtk.Window(title="Örnek")
    w.set_role(rol)
    w.set_default_size(640, 480)
    w.set_size_request(300, 200)
    # A 16x16 icon of one opaque red, so its pixels are known to the test.
    simge = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, 16, 16)
    simge.fill(0xFF0000FF)
    w.set_icon(simge)
    kutu = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    giris = Gtk.Entry()
    giris.connect("activate", lambda g: print("metin:" + g.get_text(), flush=True))
    dugme = Gtk.Button(label="Tamam")
    dugme.connect("clicked", lambda *_: print("tiklandi", flush=True))
    kutu.pack_start(giris, False, False, 0)
    kutu.pack_start(dugme, False, False, 0)
    w.add(kutu)
    w.connect("destroy", Gtk.main_quit)
    w.show_all()
    giris.grab_focus()
    Gtk.main()


def bildirim(baslik, govde):
    uygulama = Gtk.Application(application_id="com.example.MorvellanOrnek",
                               flags=Gio.ApplicationFlags.NON_UNIQUE)

    def etkin(u):
        b = Gio.Notification.new(baslik)
        b.set_body(govde)
        u.send_notification(None, b)
        # GNotification sends asynchronously; give the call a moment on the loop, then end.
        GLib.timeout_add(500, u.quit)
        u.hold()

    uygulama.connect("activate", etkin)
    uygulama.run([sys.argv[0]])


if __name__ == "__main__":
    if sys.argv[1] == "pencere":
        pencere(sys.argv[2])
    else:
        bildirim(sys.argv[2], sys.argv[3])
