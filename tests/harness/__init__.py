"""Harness of the client's GUI and end-to-end tests (see tests/README.md)."""

from .bekle import ZamanAsimi, bekle, sure, surekli
from .ortam import Istemci, Ortam, OrtamTesti, istemci_yolu, kayit_yolu, test_kaydi
from .x11 import PencereBilgisi

__all__ = ["Istemci", "Ortam", "OrtamTesti", "PencereBilgisi", "ZamanAsimi", "bekle",
           "istemci_yolu", "kayit_yolu", "sure", "surekli", "test_kaydi"]
