#!/usr/bin/python3
"""Reads and drives a program's accessible objects (menus, dialogs, buttons) over AT-SPI.

It runs as its own short process for every question because libatspi connects to one
accessibility bus per process, and every test has its own bus. Output is JSON on stdout.

  atspi_tool.py tree   --pid P [--depth N] [--web]
  atspi_tool.py find   --pid P [--role R] [--name A] [--name-contains A] [--inside A] [--web]
  atspi_tool.py action --pid P [--role R] [--name A] [--inside A] [--action click] [--index N]

Objects are {"role", "name", "description", "states", "actions", "text"} ("children" in a tree,
"path" from find); action answers {"ok", "path", "action"} or {"error", …}.

Roles are AT-SPI role names ("menu item", "push button", "dialog", "alert", "frame", "menu"), as
AT-SPI 2.46 (Debian 12) names them: later versions call a push button "button", and the tool gives
it its earlier name there too, so tests read the same on every system.
--inside restricts the search to the subtree under the first object of that name (for
example a dialog's title, or a menu's label); a top-level window of that name is looked for
first, without reading the other windows. The web view's own document is skipped unless
--web is given.
"""

import argparse
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


# Roles AT-SPI has renamed since 2.46, by role (the enum keeps the old member as an alias).
RENAMED_ROLES = {int(Atspi.Role.PUSH_BUTTON): "push button"}


def role_name(o):
    return RENAMED_ROLES.get(int(o.get_role())) or o.get_role_name()


def app(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        u = desktop.get_child_at_index(i)
        if u is None:
            continue
        try:
            if u.get_process_id() == pid:
                return u
        except Exception:
            continue
    return None


def summary(o):
    try:
        states = o.get_state_set().get_states()
        actions = []
        action = o.get_action_iface()
        if action is not None:
            actions = [action.get_action_name(i) for i in range(action.get_n_actions())]
        text = None
        tm = o.get_text_iface()
        if tm is not None and role_name(o) in ("label", "text", "paragraph", "static"):
            # Called through the interface: with later AT-SPI bindings the object's get_text is
            # the accessible's own getter of that interface, not the text reader.
            text = Atspi.Text.get_text(tm, 0, -1)
        return {
            "role": role_name(o),
            "name": o.get_name(),
            "description": o.get_description(),
            "states": sorted(Atspi.StateType(s).value_nick for s in states),
            "actions": actions,
            "text": text,
        }
    except Exception as error:  # an object that went away while being read
        return {"role": None, "name": None, "error": str(error)}


def children(o, web):
    try:
        if not web and role_name(o) in ("document web", "document frame"):
            return []
        return [c for c in (o.get_child_at_index(i) for i in range(o.get_child_count()))
                if c is not None]
    except Exception:
        return []


def tree(o, depth, web):
    d = summary(o)
    if depth > 0:
        d["children"] = [tree(c, depth - 1, web) for c in children(o, web)]
    return d


def name_of(o):
    try:
        return o.get_name()
    except Exception:  # an object that went away while being read
        return None


def matches(o, a):
    try:
        if a.role is not None and role_name(o) != a.role:
            return False
        name = o.get_name()
    except Exception:  # an object that went away while being read
        return False
    if a.name is not None and name != a.name:
        return False
    return a.name_contains is None or a.name_contains in (name or "")


def walk(o, web, path=()):
    path = path + (name_of(o) or "",)
    yield o, path
    for c in children(o, web):
        yield from walk(c, web, path)


def find(root, a):
    if a.inside is not None:
        # A top-level window of that name (a box) first: no other window's tree is read then,
        # which matters while a web process waits on the box (its page's "leave this page?"
        # question) and can't answer for its own part of the tree.
        top = [c for c in children(root, a.web) if name_of(c) == a.inside]
        if top:
            return [(o, path) for o, path in walk(top[0], a.web, (name_of(root) or "",)) if matches(o, a)]
        for o, _ in walk(root, a.web):
            if name_of(o) == a.inside and o is not root:
                root = o
                break
        else:
            return []
    return [(o, path) for o, path in walk(root, a.web) if matches(o, a)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("command", choices=["tree", "find", "action"])
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--depth", type=int, default=50)
    ap.add_argument("--web", action="store_true")
    ap.add_argument("--role")
    ap.add_argument("--name")
    ap.add_argument("--name-contains")
    ap.add_argument("--inside")
    ap.add_argument("--action", default=None)
    ap.add_argument("--index", type=int, default=0)
    a = ap.parse_args()

    Atspi.init()
    u = app(a.pid)
    if u is None:
        print(json.dumps(None))
        return 3
    if a.command == "tree":
        print(json.dumps(tree(u, a.depth, a.web), ensure_ascii=False))
        return 0
    matches = find(u, a)
    if a.command == "find":
        print(json.dumps([dict(summary(o), path=list(y)) for o, y in matches], ensure_ascii=False))
        return 0
    if len(matches) <= a.index:
        print(json.dumps({"error": "not found"}))
        return 4
    o, path = matches[a.index]
    action = o.get_action_iface()
    if action is None or action.get_n_actions() == 0:
        print(json.dumps({"error": "no action", "path": list(path)}, ensure_ascii=False))
        return 5
    names = [action.get_action_name(i) for i in range(action.get_n_actions())]
    wanted = a.action or names[0]
    if wanted not in names:
        print(json.dumps({"error": f"no such action: {wanted}", "actions": names}, ensure_ascii=False))
        return 5
    ok = action.do_action(names.index(wanted))
    print(json.dumps({"ok": bool(ok), "path": list(path), "action": wanted}, ensure_ascii=False))
    return 0 if ok else 6


if __name__ == "__main__":
    sys.exit(main())
