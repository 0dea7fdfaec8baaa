#!/usr/bin/python3
"""Notification recorder: owns org.freedesktop.Notifications on the test's private session bus
and appends one JSON line per Notify call to the file given as its argument. Prints "ready"
once it owns the name. A test clicks a notification through its method
org.morvellan.Test.NotificationClicks.Click(id, action_key), which makes the recorder, as the
server, emit ActionInvoked (as a notification server does on a click) and then
NotificationClosed. It advertises "body-markup", as the desktops' servers do; a test that wants a
server without it calls SetCapabilities(capabilities) before the client's first notification.

Usage: notification_recorder.py RECORD_FILE
"""

import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

INTERFACE_XML = """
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
  <interface name="org.morvellan.Test.NotificationClicks">
    <method name="Click">
      <arg type="u" name="id" direction="in"/>
      <arg type="s" name="action_key" direction="in"/>
    </method>
    <method name="SetCapabilities">
      <arg type="as" name="capabilities" direction="in"/>
    </method>
  </interface>
</node>
"""


def hint_value(value):
    """Plain JSON for a hint; images (byte arrays, structs) are summarised by their type."""
    kind = value.get_type_string()
    if kind in ("s", "b", "y", "i", "u", "n", "q", "x", "t", "d"):
        return value.unpack()
    return {"tur": kind}


class Recorder:
    def __init__(self, path):
        self.path = path
        self.next_id = 1
        self.capabilities = ["body", "body-markup", "actions", "icon-static"]

    def write(self, record):
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(json.dumps(record, ensure_ascii=False) + "\n")

    def call(self, connection, sender, obj, interface, method, parameters, call):
        if method == "Notify":
            app, replaces_id, icon, summary, body, actions, hints, expire_timeout = parameters.unpack()
            notif_id = replaces_id or self.next_id
            if not replaces_id:
                self.next_id += 1
            raw = parameters.get_child_value(6)
            self.write({
                "time": time.time(),
                "id": notif_id,
                "app_name": app,
                "replaces_id": replaces_id,
                "app_icon": icon,
                "summary": summary,
                "body": body,
                "actions": actions,
                "hints": {raw.get_child_value(i).get_child_value(0).get_string():
                             hint_value(raw.get_child_value(i).get_child_value(1).get_variant())
                             for i in range(raw.n_children())},
                "expire_timeout": expire_timeout,
            })
            call.return_value(GLib.Variant("(u)", (notif_id,)))
        elif method == "CloseNotification":
            notif_id = parameters.unpack()[0]
            self.write({"time": time.time(), "closed": notif_id})
            call.return_value(None)
            connection.emit_signal(None, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "NotificationClosed",
                                 GLib.Variant("(uu)", (notif_id, 3)))
        elif method == "GetCapabilities":
            call.return_value(GLib.Variant("(as)", (self.capabilities,)))
        elif method == "SetCapabilities":
            self.capabilities = list(parameters.unpack()[0])
            call.return_value(None)
        elif method == "Click":
            notif_id, action_key = parameters.unpack()
            self.write({"time": time.time(), "clicked": notif_id, "action": action_key})
            call.return_value(None)
            connection.emit_signal(None, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "ActionInvoked",
                                 GLib.Variant("(us)", (notif_id, action_key)))
            connection.emit_signal(None, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", "NotificationClosed",
                                 GLib.Variant("(uu)", (notif_id, 2)))
        elif method == "GetServerInformation":
            call.return_value(GLib.Variant("(ssss)", ("morvellan-test", "Morvellan", "1", "1.2")))
        else:
            call.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def main():
    recorder = Recorder(sys.argv[1])
    open(sys.argv[1], "a").close()
    loop = GLib.MainLoop()
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML)
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for interface in info.interfaces:
        connection.register_object("/org/freedesktop/Notifications", interface, recorder.call, None, None)

    def on_name_acquired(*_):
        print("ready", flush=True)

    def on_name_lost(*_):
        print("ad alınamadı", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name_on_connection(connection, "org.freedesktop.Notifications",
                                   Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_name_acquired, on_name_lost)
    connection.connect("closed", lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
