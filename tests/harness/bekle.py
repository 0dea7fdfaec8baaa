"""Deadlines: poll a condition until it holds or time runs out. Tests never sleep a fixed time."""

import os
import time

# Slow machines (CI under load, sanitizer builds) may stretch every deadline.
CARPAN = float(os.environ.get("MORVELLAN_TEST_SURE_CARPANI", "1") or 1)


class ZamanAsimi(AssertionError):
    """A condition did not come true in time; a test failure, not an error of the harness."""


def sure(saniye):
    return saniye * CARPAN


def bekle(kosul, saniye=20.0, aciklama="koşul", aralik=0.05):
    """Calls `kosul` until it returns a true value and returns that value."""
    son = time.monotonic() + sure(saniye)
    while True:
        deger = kosul()
        if deger:
            return deger
        if time.monotonic() >= son:
            raise ZamanAsimi(f"{aciklama}: {sure(saniye):g} s içinde gerçekleşmedi")
        time.sleep(aralik)


def surekli(kosul, saniye, aciklama="koşul", aralik=0.1):
    """Checks that `kosul` stays true for the whole span (for "nothing happens" checks)."""
    son = time.monotonic() + sure(saniye)
    while time.monotonic() < son:
        if not kosul():
            raise AssertionError(f"{aciklama}: süre dolmadan bozuldu")
        time.sleep(aralik)
