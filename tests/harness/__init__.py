"""Harness of the client's GUI and end-to-end tests (see tests/README.md)."""

from .wait_until import Timeout, wait_until, scaled, stays_true
from .env import Client, Env, EnvTest, client_path, record_path, test_record
from .x11 import WindowInfo

__all__ = ["Istemci", "Ortam", "OrtamTesti", "PencereBilgisi", "ZamanAsimi", "bekle",
           "istemci_yolu", "kayit_yolu", "sure", "surekli", "test_kaydi"]
