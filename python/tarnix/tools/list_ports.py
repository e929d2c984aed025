"""The machine's serial ports in the common serial library's shape: comports() and grep(),
built from tarnix.list_ports() (sysfs is read; nothing is opened)."""

from __future__ import annotations

import re

from ..ports import PortInfo, list_ports

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Iterator, List, Optional


class ListPortInfo:
    """One port: `device`, `name`, `description`, `hwid`, and for a USB device `vid`, `pid`,
    `serial_number`, `location`, `manufacturer`, `product` and `interface` (None otherwise).
    It also unpacks as the old (device, description, hwid) triple."""

    def __init__(self, device: str, skip_link_detection: bool = False) -> None:
        self.device = device
        self.name = device.rsplit("/", 1)[-1]
        self.description = "n/a"
        self.hwid = "n/a"
        self.vid: Optional[int] = None
        self.pid: Optional[int] = None
        self.serial_number: Optional[str] = None
        self.location: Optional[str] = None
        self.manufacturer: Optional[str] = None
        self.product: Optional[str] = None
        self.interface: Optional[str] = None

    @classmethod
    def of(cls, port: PortInfo) -> "ListPortInfo":
        info = cls(port.device)
        info.name = port.name
        info.description = port.description or "n/a"
        info.hwid = port.hwid
        info.vid, info.pid = port.vid, port.pid
        info.serial_number, info.location = port.serial_number, port.location
        info.manufacturer, info.product, info.interface = port.manufacturer, port.product, port.interface
        return info

    def usb_description(self) -> str:
        """The product (with the interface's text), or the name."""
        if self.interface is not None:
            return f"{self.product} - {self.interface}"
        return self.product if self.product is not None else self.name

    def usb_info(self) -> str:
        """"USB VID:PID=0403:6001 SER=A10K1ABC LOCATION=1-1:1.0"."""
        return "USB VID:PID={:04X}:{:04X}{}{}".format(
            self.vid or 0,
            self.pid or 0,
            f" SER={self.serial_number}" if self.serial_number is not None else "",
            f" LOCATION={self.location}" if self.location is not None else "",
        )

    def apply_usb_info(self) -> None:
        """Sets description and hwid from the USB fields."""
        self.description = self.usb_description()
        self.hwid = self.usb_info()

    def __eq__(self, other: object) -> bool:
        return isinstance(other, ListPortInfo) and self.device == other.device

    def __hash__(self) -> int:
        return hash(self.device)

    def __lt__(self, other: "ListPortInfo") -> bool:
        if not isinstance(other, ListPortInfo):
            return NotImplemented
        return self.device < other.device

    def __str__(self) -> str:
        return f"{self.device} - {self.description}"

    def __repr__(self) -> str:
        return f"ListPortInfo({self.device!r})"

    def __getitem__(self, index: int) -> str:
        """The old triple: 0 the device, 1 the description, 2 the hardware id."""
        if index == 0:
            return self.device
        if index == 1:
            return self.description
        if index == 2:
            return self.hwid
        raise IndexError(f"{index} > 2")


def comports(include_links: bool = False) -> List[ListPortInfo]:
    """Every serial port of the machine, in name order. include_links is accepted; links such
    as /dev/serial/by-id are not listed apart from their devices."""
    return [ListPortInfo.of(port) for port in list_ports()]


def grep(regexp: str, include_links: bool = False) -> Iterator[ListPortInfo]:
    """The ports whose device, description or hardware id the expression finds (case ignored)."""
    pattern = re.compile(regexp, re.I)
    for port in comports(include_links):
        if pattern.search(port.device) or pattern.search(port.description) or pattern.search(port.hwid):
            yield port


__all__ = ["ListPortInfo", "comports", "grep"]
