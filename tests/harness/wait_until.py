"""Deadlines: poll a condition until it holds or time runs out. Tests never sleep a fixed time."""

import os
import time

# Slow machines (CI under load, sanitizer builds) may stretch every deadline.
TIME_FACTOR = float(os.environ.get("MORVELLAN_TEST_TIME_FACTOR", "1") or 1)


class Timeout(AssertionError):
    """A condition did not come true in time; a test failure, not an error of the harness."""


def scaled(seconds):
    return seconds * TIME_FACTOR


def wait_until(condition, seconds=20.0, description="koşul", interval=0.05):
    """Calls `condition` until it returns a true value and returns that value."""
    deadline = time.monotonic() + scaled(seconds)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout(f"{description}: {scaled(seconds):g} s içinde gerçekleşmedi")
        time.sleep(interval)


def stays_true(condition, seconds, description="koşul", interval=0.1):
    """Checks that `condition` stays true for the whole span (for "nothing happens" checks)."""
    deadline = time.monotonic() + scaled(seconds)
    while time.monotonic() < deadline:
        if not condition():
            raise AssertionError(f"{description}: süre dolmadan bozuldu")
        time.sleep(interval)
