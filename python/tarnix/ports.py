"""The machine's serial devices, the port table, and the probe for the programming cable."""

from __future__ import annotations

import ctypes
import errno as _errno
import os
from dataclasses import dataclass
from typing import List, Optional, Tuple, Union

from . import _library as L

CLASS_CABLE, CLASS_USABLE, CLASS_UNUSABLE = 1, 2, 3
PROBE_HELD, PROBE_ABSENT, PROBE_OTHER, PROBE_ANSWERED = 0, 1, 2, 3
PROBE_CABLE, PROBE_ECHO_NO_LINES, PROBE_LINES_ONLY = 5, 6, 7

_FIELDS = ("device", "name", "description", "serial_number", "manufacturer", "product", "interface", "location",
           "driver")


@dataclass(frozen=True)
class PortInfo:
    """One serial device of the machine, as sysfs describes it (nothing is opened)."""

    device: str
    name: str
    description: str
    number: int  # in the port table; 0 when the table has none
    vid: Optional[int] = None
    pid: Optional[int] = None
    serial_number: Optional[str] = None
    manufacturer: Optional[str] = None
    product: Optional[str] = None
    interface: Optional[str] = None
    location: Optional[str] = None
    driver: Optional[str] = None
    latency: Optional[int] = None  # an FTDI converter's latency timer, in ms

    @property
    def usb(self) -> bool:
        """True for a USB device."""
        return self.vid is not None

    @property
    def hwid(self) -> str:
        """"USB VID:PID=0403:6001 SER=A10K1ABC LOCATION=1-1:1.0", or "n/a" for a device
        that is not USB."""
        if self.vid is None or self.pid is None:
            return "n/a"
        text = f"USB VID:PID={self.vid:04X}:{self.pid:04X}"
        if self.serial_number:
            text += f" SER={self.serial_number}"
        if self.location:
            text += f" LOCATION={self.location}"
        return text

    def __str__(self) -> str:
        return f"{self.device} - {self.description}"


def list_ports() -> List[PortInfo]:
    """Every serial device the machine has, in name order."""
    handle = ctypes.c_void_p()
    L.call("tarnix_port_list_new", ctypes.byref(handle))
    try:
        count = ctypes.c_size_t(0)
        L.call("tarnix_port_list_count", handle, ctypes.byref(count))
        return [_port_info(handle, index) for index in range(count.value)]
    finally:
        L.lib().tarnix_port_list_free(handle)


def _port_info(handle: ctypes.c_void_p, index: int) -> PortInfo:
    info = L.PortInfoStruct()
    L.call("tarnix_port_list_info", handle, index, ctypes.byref(info))
    texts = {name: L.text("tarnix_port_list_text", handle, index, field) or "" for field, name in enumerate(_FIELDS)}
    usb = bool(info.usb)

    def usb_text(name: str) -> Optional[str]:
        return (texts[name] or None) if usb else None

    return PortInfo(
        device=texts["device"],
        name=texts["name"],
        description=texts["description"],
        number=info.number,
        vid=info.vid if usb else None,
        pid=info.pid if usb else None,
        serial_number=usb_text("serial_number"),
        manufacturer=usb_text("manufacturer"),
        product=usb_text("product"),
        interface=usb_text("interface"),
        location=usb_text("location"),
        driver=texts["driver"] or None,
        latency=info.latency if info.latency >= 0 else None,
    )


def port_table() -> List[Tuple[int, str]]:
    """The port table as (number, device) pairs, in the order of the numbers."""
    table: List[Tuple[int, str]] = []
    while True:
        number = ctypes.c_int32(0)
        device = L.text("tarnix_port_table_at", len(table), ctypes.byref(number), allowed=(L.ERR_NOT_FOUND,))
        if device is None:
            return table
        table.append((number.value, device))


@dataclass(frozen=True)
class Finding:
    """What the probe found on one port."""

    port: int  # 0 for a device outside the port table
    outcome: int
    port_class: int
    open_error: int
    lines: bool  # CTS and DSR both on
    write_error: int
    received: bytes
    open_errno: int = 0  # the errno behind open_error: EACCES (no permission) or EBUSY (held) for code 5
    vanished: bool = False  # the device failed or went away during the probe
    description: str = ""  # the finding in a few words, as `tarnix ports` gives them

    @property
    def cable(self) -> bool:
        """True when the programming cable is on the port."""
        return self.port_class == CLASS_CABLE


def _finding(found: L.ProbeFindingStruct, open_errno: int, device: Optional[str] = None) -> Finding:
    if found.outcome == PROBE_HELD and open_errno in (_errno.EACCES, _errno.EPERM):
        words: Optional[str] = "no permission: " + os.strerror(open_errno)
    else:
        words = L.text("tarnix_probe_finding_text", ctypes.byref(found), L.encode(device, "device") if device else None)
    return Finding(found.port, found.outcome, found.port_class, found.open_error, bool(found.lines),
                   found.write_error, bytes(found.received[: found.received_count]), open_errno,
                   bool(found.vanished), words or "")


def probe(port: Union[int, str]) -> Finding:
    """Probes one port (a number, "COM3", or a device path, in the table or not): opens it,
    asks for CTS and DSR, sends "at\\r\\n" and listens for 3 seconds of quiet."""
    found = L.ProbeFindingStruct()
    open_errno = ctypes.c_int32(0)
    if isinstance(port, str) and port.startswith("/"):
        L.call("tarnix_probe_device_errno", L.encode(port, "device"), ctypes.byref(found), ctypes.byref(open_errno))
        return _finding(found, open_errno.value, port)
    else:
        from .serialport import _port_number

        number = _port_number(port) if isinstance(port, str) else port
        if isinstance(number, bool) or not isinstance(number, int) or not 1 <= number <= 255:
            raise L.ArgumentError(f"{port!r} is neither a device path nor a port number (1 to 255).", L.ERR_ARG)
        numbers = (ctypes.c_int32 * 1)(number)
        L.call("tarnix_probe_ports_errno", None, numbers, 1, ctypes.byref(found), ctypes.byref(open_errno))
    return _finding(found, open_errno.value)


def find_cable() -> Optional[int]:
    """The lowest port of the table where the programming cable is, probing them all at
    once (about 3 seconds); None when it is on none."""
    number = ctypes.c_int32(0)
    found = L.call("tarnix_scan", None, ctypes.byref(number), allowed=(L.ERR_NO_CABLE,))
    return number.value if found == L.OK else None
