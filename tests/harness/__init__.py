"""Harness of the client's GUI and end-to-end tests (see README.md, "Tests")."""

from .wait_until import Timeout, wait_until, scaled, stays_true
from .env import Client, Env, EnvTest, client_path, record_path, test_record
from .x11 import WindowInfo

__all__ = ["Client", "Env", "EnvTest", "WindowInfo", "Timeout", "wait_until", "client_path",
           "record_path", "scaled", "stays_true", "test_record"]
