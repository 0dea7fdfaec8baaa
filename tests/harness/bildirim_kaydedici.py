#!/usr/bin/python3
"""Notification recorder: owns org.freedesktop.Notifications on the test's private session bus
and appends one JSON line per Notify call to the file given as its argument. Prints "hazir"
once it owns the name.

Usage: bildirim_kaydedici.py KAYIT_DOSYASI
"""

import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

ARAYUZ = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" name="id" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" name="id" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" name="capabilities" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" name="name" direction="out"/>
      <arg type="s" name="vendor" direction="out"/>
      <arg type="s" name="version" direction="out"/>
      <arg type="s" name="spec_version" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u" name="id"/>
      <arg type="u" name="reason"/>
    </signal>
    <signal name="ActionInvoked">
      <arg type="u" name="id"/>
      <arg type="s" name="action_key"/>
    </signal>
  </interface>
</node>
"""


def ipucu_degeri(deger):
    """Plain JSON for a hint; images (byte arrays, structs) are summarised by their type."""
    tur = deger.get_type_string()
    if tur in ("s", "b", "y", "i", "u", "n", "q", "x", "t", "d"):
        return deger.unpack()
    return {"tur": tur}


class Kaydedici:
    def __init__(self, yol):
        self.yol = yol
        self.sonraki = 1

    def yaz(self, kayit):
        with open(self.yol, "a", encoding="utf-8") as f:
            f.write(json.dumps(kayit, ensure_ascii=False) + "\n")

    def cagri(self, baglanti, gonderen, nesne, arayuz, yontem, parametreler, cagri):
        if yontem == "Notify":
            uygulama, yerine, simge, ozet, govde, eylemler, ipuclari, sure = parametreler.unpack()
            kimlik = yerine or self.sonraki
            if not yerine:
                self.sonraki += 1
            ham = parametreler.get_child_value(6)
            self.yaz({
                "zaman": time.time(),
                "kimlik": kimlik,
                "uygulama": uygulama,
                "yerine": yerine,
                "simge": simge,
                "ozet": ozet,
                "govde": govde,
                "eylemler": eylemler,
                "ipuclari": {ham.get_child_value(i).get_child_value(0).get_string():
                             ipucu_degeri(ham.get_child_value(i).get_child_value(1).get_variant())
                             for i in range(ham.n_children())},
                "sure": sure,
            })
            cagri.return_value(GLib.Variant("(u)", (kimlik,)))
        elif yontem == "CloseNotification":
            kimlik = parametreler.unpack()[0]
            self.yaz({"zaman": time.time(), "kapat": kimlik})
            cagri.return_value(None)
            baglanti.emit_signal(None, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "NotificationClosed",
                                 GLib.Variant("(uu)", (kimlik, 3)))
        elif yontem == "GetCapabilities":
            cagri.return_value(GLib.Variant("(as)", (["body", "actions", "icon-static"],)))
        elif yontem == "GetServerInformation":
            cagri.return_value(GLib.Variant("(ssss)", ("morvellan-test", "Morvellan", "1", "1.2")))
        else:
            cagri.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", yontem)


def main():
    kaydedici = Kaydedici(sys.argv[1])
    open(sys.argv[1], "a").close()
    dongu = GLib.MainLoop()
    bilgi = Gio.DBusNodeInfo.new_for_xml(ARAYUZ)
    baglanti = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    baglanti.register_object("/org/freedesktop/Notifications", bilgi.interfaces[0],
                             kaydedici.cagri, None, None)

    def alindi(*_):
        print("hazir", flush=True)

    def kaybedildi(*_):
        print("ad alınamadı", file=sys.stderr, flush=True)
        dongu.quit()

    Gio.bus_own_name_on_connection(baglanti, "org.freedesktop.Notifications",
                                   Gio.BusNameOwnerFlags.DO_NOT_QUEUE, alindi, kaybedildi)
    baglanti.connect("closed", lambda *_: dongu.quit())
    dongu.run()


if __name__ == "__main__":
    main()
