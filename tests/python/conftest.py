"""Fixtures of the package's tests: real ptys with a peer thread, a settings folder and a
port table of the test's own, and a sysfs tree shaped as the kernel's."""

from __future__ import annotations

import os
import subprocess
import threading
import time
import tty
from pathlib import Path
from typing import Callable, Iterator

import pytest

SOURCE = Path(__file__).resolve().parents[2]


@pytest.fixture(autouse=True)
def own_environment(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    """No test sees the user's settings, the machine's ports or its sysfs."""
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "config"))
    monkeypatch.setenv("TARNIX_PORTS", "250=/nonexistent/ttyNONE")
    empty = tmp_path / "emptysys"
    empty.mkdir()
    monkeypatch.setenv("TARNIX_SYSFS", str(empty))


def wait_for(condition: Callable[[], bool], seconds: float = 10.0) -> bool:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.01)
    return condition()


class Peer:
    """The far end of a pty: what it receives is kept, and echoed when `echo` is on."""

    def __init__(self, echo: bool) -> None:
        self.master, self._slave = os.openpty()
        tty.setraw(self.master)
        self.device = os.ttyname(self._slave)
        self.echo = echo
        self.reading = True
        self._stopped = False
        self.received = bytearray()
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self) -> None:
        import select

        while not self._stopped:
            if not self.reading:
                time.sleep(0.005)
                continue
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self.received += data
            if self.echo:
                os.write(self.master, data)

    def send(self, data: bytes) -> None:
        os.write(self.master, data)

    def got(self) -> bytes:
        with self._lock:
            return bytes(self.received)

    def close(self) -> None:
        # Stopped before its descriptors go: their numbers are soon another pty's.
        self._stopped = True
        self._thread.join(timeout=10)
        for fd in (self.master, self._slave):
            try:
                os.close(fd)
            except OSError:
                pass


@pytest.fixture
def echo() -> Iterator[Peer]:
    peer = Peer(echo=True)
    yield peer
    peer.close()


@pytest.fixture
def listener() -> Iterator[Peer]:
    peer = Peer(echo=False)
    yield peer
    peer.close()


@pytest.fixture
def sysfs(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> Path:
    root = tmp_path / "sys"
    subprocess.run(["bash", str(SOURCE / "support/make_sysfs.sh"), str(root)], check=True)
    monkeypatch.setenv("TARNIX_SYSFS", str(root))
    return root
