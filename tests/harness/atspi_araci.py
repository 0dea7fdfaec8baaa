#!/usr/bin/python3
"""Reads and drives a program's accessible objects (menus, dialogs, buttons) over AT-SPI.

It runs as its own short process for every question because libatspi connects to one
accessibility bus per process, and every test has its own bus. Output is JSON on stdout.

  atspi_araci.py agac  --pid P [--derinlik N] [--web]
  atspi_araci.py bul   --pid P [--rol R] [--ad A] [--ad-iceren A] [--icinde A] [--web]
  atspi_araci.py eylem --pid P [--rol R] [--ad A] [--icinde A] [--eylem click] [--sira N]

Roles are AT-SPI role names ("menu item", "push button", "dialog", "alert", "frame", "menu").
--icinde restricts the search to the subtree under the first object of that name (for
example a dialog's title, or a menu's label). The web view's own document is skipped unless
--web is given.
"""

import argparse
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def uygulama(pid):
    masaustu = Atspi.get_desktop(0)
    for i in range(masaustu.get_child_count()):
        u = masaustu.get_child_at_index(i)
        if u is None:
            continue
        try:
            if u.get_process_id() == pid:
                return u
        except Exception:
            continue
    return None


def ozet(o):
    try:
        durumlar = o.get_state_set().get_states()
        eylemler = []
        eylem = o.get_action_iface()
        if eylem is not None:
            eylemler = [eylem.get_action_name(i) for i in range(eylem.get_n_actions())]
        metin = None
        tm = o.get_text_iface()
        if tm is not None and o.get_role_name() in ("label", "text", "paragraph", "static"):
            metin = tm.get_text(0, -1)
        return {
            "rol": o.get_role_name(),
            "ad": o.get_name(),
            "aciklama": o.get_description(),
            "durumlar": sorted(Atspi.StateType(s).value_nick for s in durumlar),
            "eylemler": eylemler,
            "metin": metin,
        }
    except Exception as hata:  # an object that went away while being read
        return {"rol": None, "ad": None, "hata": str(hata)}


def cocuklar(o, web):
    try:
        if not web and o.get_role_name() in ("document web", "document frame"):
            return []
        return [c for c in (o.get_child_at_index(i) for i in range(o.get_child_count()))
                if c is not None]
    except Exception:
        return []


def agac(o, derinlik, web):
    d = ozet(o)
    if derinlik > 0:
        d["cocuklar"] = [agac(c, derinlik - 1, web) for c in cocuklar(o, web)]
    return d


def dolas(o, web, yol=()):
    yol = yol + (o.get_name() or "",)
    yield o, yol
    for c in cocuklar(o, web):
        yield from dolas(c, web, yol)


def bul(kok, a):
    if a.icinde is not None:
        for o, _ in dolas(kok, a.web):
            if o.get_name() == a.icinde and o is not kok:
                kok = o
                break
        else:
            return []
    sonuc = []
    for o, yol in dolas(kok, a.web):
        if a.rol is not None and o.get_role_name() != a.rol:
            continue
        if a.ad is not None and o.get_name() != a.ad:
            continue
        if a.ad_iceren is not None and a.ad_iceren not in (o.get_name() or ""):
            continue
        sonuc.append((o, yol))
    return sonuc


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("komut", choices=["agac", "bul", "eylem"])
    ap.add_argument("--pid", type=int, required=True)
    ap.add_argument("--derinlik", type=int, default=50)
    ap.add_argument("--web", action="store_true")
    ap.add_argument("--rol")
    ap.add_argument("--ad")
    ap.add_argument("--ad-iceren")
    ap.add_argument("--icinde")
    ap.add_argument("--eylem", default=None)
    ap.add_argument("--sira", type=int, default=0)
    a = ap.parse_args()

    Atspi.init()
    u = uygulama(a.pid)
    if u is None:
        print(json.dumps(None))
        return 3
    if a.komut == "agac":
        print(json.dumps(agac(u, a.derinlik, a.web), ensure_ascii=False))
        return 0
    bulunanlar = bul(u, a)
    if a.komut == "bul":
        print(json.dumps([dict(ozet(o), yol=list(y)) for o, y in bulunanlar], ensure_ascii=False))
        return 0
    if len(bulunanlar) <= a.sira:
        print(json.dumps({"hata": "bulunamadı"}))
        return 4
    o, yol = bulunanlar[a.sira]
    eylem = o.get_action_iface()
    if eylem is None or eylem.get_n_actions() == 0:
        print(json.dumps({"hata": "eylemi yok", "yol": list(yol)}, ensure_ascii=False))
        return 5
    adlar = [eylem.get_action_name(i) for i in range(eylem.get_n_actions())]
    istenen = a.eylem or adlar[0]
    if istenen not in adlar:
        print(json.dumps({"hata": f"eylem yok: {istenen}", "eylemler": adlar}, ensure_ascii=False))
        return 5
    tamam = eylem.do_action(adlar.index(istenen))
    print(json.dumps({"tamam": bool(tamam), "yol": list(yol), "eylem": istenen}, ensure_ascii=False))
    return 0 if tamam else 6


if __name__ == "__main__":
    sys.exit(main())
