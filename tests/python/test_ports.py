"""list_ports over a sysfs tree shaped as the kernel's, the port table, and the probe on a
real pty."""

from __future__ import annotations

from pathlib import Path

import pytest

import tarnix
from conftest import Peer


def test_list_ports_reads_every_tty_with_a_device(sysfs: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("TARNIX_PORTS", "3=/dev/ttyUSB0,4=/dev/ttyS10")
    found = {port.name: port for port in tarnix.list_ports()}
    # The console has no device link and ttyS1 no UART; ttyS10 sorts after ttyS0.
    assert list(found) == ["ttyACM0", "ttyS0", "ttyS10", "ttyUSB0"]

    ftdi = found["ttyUSB0"]
    assert (ftdi.device, ftdi.number, ftdi.vid, ftdi.pid) == ("/dev/ttyUSB0", 3, 0x0403, 0x6001)
    assert (ftdi.serial_number, ftdi.manufacturer, ftdi.product) == ("A10K1ABC", "FTDI", "FT232R USB UART")
    assert (ftdi.description, ftdi.location, ftdi.driver, ftdi.latency) == ("FT232R USB UART", "1-1:1.0", "ftdi_sio", 16)
    assert ftdi.usb and ftdi.interface is None
    assert ftdi.hwid == "USB VID:PID=0403:6001 SER=A10K1ABC LOCATION=1-1:1.0"

    board = found["ttyACM0"]
    assert (board.vid, board.pid, board.number, board.latency) == (0x1209, 0x5BF0, 0, None)
    assert board.description == "Bench Board - CDC Abstract Control Model"
    assert (board.manufacturer, board.location, board.driver) == ("Open Bench", "1-2.3:1.0", "cdc_acm")

    uart = found["ttyS10"]
    assert (uart.number, uart.description, uart.driver, uart.hwid) == (4, "ttyS10", "serial8250", "n/a")
    assert uart.vid is None and uart.serial_number is None and not uart.usb


def test_list_ports_without_devices(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    assert tarnix.list_ports() == []
    monkeypatch.setenv("TARNIX_SYSFS", str(tmp_path / "absent"))
    assert tarnix.list_ports() == []


def test_a_tty_whose_usb_device_went_away(sysfs: Path) -> None:
    # A link left dangling while the kernel takes a device down is skipped, not a failure.
    (sysfs / "class/tty/ttyGONE").mkdir()
    (sysfs / "class/tty/ttyGONE/device").symlink_to("../../../devices/nowhere")
    assert "ttyGONE" not in [port.name for port in tarnix.list_ports()]


def test_the_port_table(monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("TARNIX_PORTS", "4=/dev/pts/7,2=/dev/ttyUSB1")
    assert tarnix.port_table() == [(2, "/dev/ttyUSB1"), (4, "/dev/pts/7")]


def test_probe_and_scan_on_an_echo(echo: Peer, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("TARNIX_PORTS", f"5={echo.device}")
    finding = tarnix.probe(5)
    # The exact echo, but a pty has no CTS and DSR: a loop-back plug, not the cable.
    assert finding.received == b"at\r\n"
    assert (finding.port, finding.outcome, finding.cable) == (5, 6, False)
    assert (finding.description, finding.vanished) == ("echoes, but CTS/DSR off: a loop-back plug?", False)
    assert tarnix.probe(echo.device).port == 5
    assert tarnix.probe(echo.device).description == "echoes, but CTS/DSR off: a loop-back plug?"
    assert tarnix.find_cable() is None
    # As the tool and Serial take them: 1 to 255, never cut to 32 bits (2**32 + 5 is not 5).
    for bad in ("ttyUSB0", 0, -1, 256, 2**32 + 5, None, 5.0, True):
        with pytest.raises(tarnix.ArgumentError):
            tarnix.probe(bad)  # type: ignore[arg-type]


def test_a_device_that_sends_unasked(listener: Peer, monkeypatch: pytest.MonkeyPatch) -> None:
    """A GPS streams its sentences whatever it is sent: no echo, and no answer."""
    import threading

    stop = threading.Event()

    def stream() -> None:
        while not stop.wait(0.2):
            listener.send(b"$GPGGA,1\r\n")

    sender = threading.Thread(target=stream, daemon=True)
    sender.start()
    try:
        monkeypatch.setenv("TARNIX_PORTS", f"3={listener.device}")
        finding = tarnix.probe(3)
    finally:
        stop.set()
        sender.join()
    assert (finding.port_class, finding.description, finding.vanished) == (3, "sends data unasked", False)
