"""A serial port in the shape Python programs know: tarnix.Serial."""

from __future__ import annotations

import ctypes
import math
import time
from typing import Optional, Tuple, Union

from . import _library as L
from .errors import ArgumentError, TarnixError

Port = Union[str, int, None]

PARITY_NONE, PARITY_ODD, PARITY_EVEN, PARITY_MARK, PARITY_SPACE = "N", "O", "E", "M", "S"
PARITIES = (PARITY_NONE, PARITY_ODD, PARITY_EVEN, PARITY_MARK, PARITY_SPACE)
STOPBITS_ONE, STOPBITS_ONE_POINT_FIVE, STOPBITS_TWO = 1, 1.5, 2
FIVEBITS, SIXBITS, SEVENBITS, EIGHTBITS = 5, 6, 7, 8

_STOP_CODES = {1: 0, 1.5: 1, 2: 2}
_CTS, _DSR, _RI, _DCD = 0x10, 0x20, 0x40, 0x80
# The longest a single call into the library waits for a transfer.
_SLICE_MS = 100


def _milliseconds(seconds: Optional[float], what: str) -> int:
    """A time-out for the library: None waits without limit (-1), 0 does not wait."""
    if seconds is None:
        return -1
    if isinstance(seconds, bool) or not isinstance(seconds, (int, float)) or seconds < 0 or math.isnan(seconds):
        raise ArgumentError(f"The {what} is None or a number of seconds, 0 or more: {seconds!r}.", L.ERR_ARG)
    if math.isinf(seconds):
        return -1
    return min(math.ceil(seconds * 1000), 2**31 - 1)


def _port_number(port: str) -> Optional[int]:
    """3 for "3", "COM3" or "com3"; None for anything else."""
    digits = port[3:] if port[:3].upper() == "COM" else port
    # ASCII digits only: str.isdigit() also takes "²", which int() refuses.
    return int(digits) if digits.isascii() and digits.isdigit() and 1 <= int(digits) <= 255 else None


class Serial:
    """A serial port: a device path ("/dev/ttyUSB0"), a port-table number (3) or "COM3".

    timeout and write_timeout are seconds: None waits without limit, 0 not at all. A read
    returns as soon as it has `size` bytes, or with fewer when the time-out runs out. Opening
    raises PortHeldError when another program holds the port, PortPermissionError (a
    PermissionError) when the user may not open it, NoSuchPortError (a FileNotFoundError)
    when there is no such port. DTR and RTS go on at every open.
    """

    def __init__(
        self,
        port: Port = None,
        baudrate: int = 9600,
        bytesize: int = EIGHTBITS,
        parity: str = PARITY_NONE,
        stopbits: float = STOPBITS_ONE,
        timeout: Optional[float] = None,
        write_timeout: Optional[float] = None,
    ) -> None:
        self._handle = ctypes.c_void_p()
        self._port: Port = None
        self._dtr = True
        self._rts = True
        self.baudrate = baudrate
        self.bytesize = bytesize
        self.parity = parity
        self.stopbits = stopbits
        self.timeout = timeout
        self.write_timeout = write_timeout
        self.port = port
        L.call("tarnix_port_new", ctypes.byref(self._handle))
        if port is not None:
            self.open()

    # -- configuration ------------------------------------------------------------------

    @property
    def port(self) -> Port:
        """The port: a device path, a port-table number, "COM3", or None (no port yet); setting it does not open it."""
        return self._port

    @port.setter
    def port(self, port: Port) -> None:
        if port is not None and not isinstance(port, (str, int)) or isinstance(port, bool):
            raise ArgumentError(f"A port is a device path, a number or None, not {port!r}.", L.ERR_ARG)
        if isinstance(port, int) and not 1 <= port <= 255:
            raise ArgumentError(f"A port number runs from 1 to 255: {port}.", L.ERR_ARG)
        if isinstance(port, str) and not port.startswith("/") and _port_number(port) is None:
            raise ArgumentError(f"{port!r} is neither a device path nor a port number.", L.ERR_ARG)
        self._port = port

    @property
    def baudrate(self) -> int:
        """The speed in baud; setting it on an open port opens the port again at the new speed."""
        return self._baudrate

    @baudrate.setter
    def baudrate(self, value: int) -> None:
        if isinstance(value, bool) or not isinstance(value, int) or not 0 < value < 2**32:
            raise ArgumentError(f"A baud rate is a positive whole number: {value!r}.", L.ERR_ARG)
        self._baudrate = value
        self._reconfigure()

    @property
    def bytesize(self) -> int:
        """The data bits of a byte, 5 to 8; set as the baud rate."""
        return self._bytesize

    @bytesize.setter
    def bytesize(self, value: int) -> None:
        if value not in (5, 6, 7, 8):
            raise ArgumentError(f"A byte has 5 to 8 bits: {value!r}.", L.ERR_ARG)
        self._bytesize = value
        self._reconfigure()

    @property
    def parity(self) -> str:
        """The parity, one of "N", "O", "E", "M", "S"; set as the baud rate."""
        return self._parity

    @parity.setter
    def parity(self, value: str) -> None:
        if value not in PARITIES:
            raise ArgumentError(f"Parity is one of {', '.join(PARITIES)}: {value!r}.", L.ERR_ARG)
        self._parity = value
        self._reconfigure()

    @property
    def stopbits(self) -> float:
        """The stop bits, 1, 1.5 or 2; set as the baud rate."""
        return self._stopbits

    @stopbits.setter
    def stopbits(self, value: float) -> None:
        if value not in _STOP_CODES:
            raise ArgumentError(f"Stop bits are 1, 1.5 or 2: {value!r}.", L.ERR_ARG)
        self._stopbits = value
        self._reconfigure()

    @property
    def timeout(self) -> Optional[float]:
        """The read time-out in seconds: None or infinity waits without limit, 0 not at all."""
        return self._timeout

    @timeout.setter
    def timeout(self, value: Optional[float]) -> None:
        self._timeout_ms = _milliseconds(value, "time-out")
        self._timeout = value

    @property
    def write_timeout(self) -> Optional[float]:
        """The write time-out in seconds, as the read time-out."""
        return self._write_timeout

    @write_timeout.setter
    def write_timeout(self, value: Optional[float]) -> None:
        self._write_timeout_ms = _milliseconds(value, "write time-out")
        self._write_timeout = value

    def _reconfigure(self) -> None:
        # Line settings reach the device at an open: an open port is opened again.
        if getattr(self, "_handle", None) and self.is_open:
            self.open()

    # -- opening and closing ------------------------------------------------------------

    @property
    def is_open(self) -> bool:
        """True while the object holds an open port."""
        if not self._handle:
            return False
        opened = ctypes.c_int32(0)
        L.call("tarnix_port_is_open", self._handle, ctypes.byref(opened))
        return bool(opened.value)

    @property
    def number(self) -> int:
        """The port's number in the port table (or the one it took for a device outside it)."""
        number = ctypes.c_int32(0)
        L.call("tarnix_port_number", self._handle, ctypes.byref(number))
        return number.value

    def open(self) -> None:
        """Opens the port (closing it first when it is open)."""
        if self._port is None:
            raise ArgumentError("No port to open: give a device path or a number.", L.ERR_ARG)
        line = (
            self._baudrate,
            PARITIES.index(self._parity),
            self._bytesize,
            _STOP_CODES[self._stopbits],
            ctypes.byref(ctypes.c_int32(0)),
        )
        if isinstance(self._port, str) and self._port.startswith("/"):
            L.call("tarnix_port_open_device", self._handle, L.encode(self._port, "device"), *line, filename=self._port)
        else:
            number = self._port if isinstance(self._port, int) else _port_number(self._port)
            L.call("tarnix_port_set_number", self._handle, number)
            device = L.text("tarnix_port_device", number, allowed=(L.ERR_NOT_FOUND,))
            L.call("tarnix_port_open_with", self._handle, *line, filename=device)
        if not (self._dtr and self._rts):
            self._set_lines(int(self._dtr), int(self._rts))

    def close(self) -> None:
        """Closes the port, with DTR and RTS off. Closing a closed port does nothing."""
        if self._handle:
            L.call("tarnix_port_close", self._handle)

    def __del__(self) -> None:
        handle = getattr(self, "_handle", None)
        if handle:
            L.lib().tarnix_port_free(handle)
            self._handle = ctypes.c_void_p()

    def __enter__(self) -> "Serial":
        if not self.is_open and self._port is not None:
            self.open()
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return (
            f"Serial(port={self._port!r}, baudrate={self._baudrate}, bytesize={self._bytesize}, "
            f"parity={self._parity!r}, stopbits={self._stopbits}, timeout={self._timeout}, "
            f"write_timeout={self._write_timeout}, open={self.is_open})"
        )

    # -- moving bytes -------------------------------------------------------------------

    def read(self, size: int = 1) -> bytes:
        """Up to `size` bytes: all of them as soon as they have come, fewer when the
        time-out runs out first."""
        if size < 0:
            raise ArgumentError(f"A read takes 0 bytes or more: {size}.", L.ERR_ARG)
        buffer = (ctypes.c_uint8 * max(size, 1))()
        count = self._transfer("tarnix_port_read_wait", buffer, size, self._timeout_ms)
        return bytes(buffer[:count])

    def read_until(self, expected: bytes = b"\n", size: Optional[int] = None) -> bytes:
        """Bytes up to and with `expected`, at most `size` of them, under one time-out for
        the whole read."""
        deadline = None if self._timeout_ms < 0 else time.monotonic() + self._timeout_ms / 1000
        line = bytearray()
        while size is None or len(line) < size:
            left = -1 if deadline is None else max(0, math.ceil((deadline - time.monotonic()) * 1000))
            buffer = (ctypes.c_uint8 * 1)()
            if self._transfer("tarnix_port_read_wait", buffer, 1, left) == 0:
                break
            line += bytes(buffer[:1])
            if line.endswith(expected):
                break
        return bytes(line)

    def readline(self, size: Optional[int] = None) -> bytes:
        """The bytes up to and with the next line feed, or fewer when `size` bytes came first or the
        read time-out ran out (see read_until)."""
        return self.read_until(b"\n", size)

    def write(self, data: Union[bytes, bytearray, memoryview]) -> int:
        """Writes every byte; WriteTimeoutError when the write time-out runs out first."""
        block = bytes(data)
        buffer = (ctypes.c_uint8 * max(len(block), 1)).from_buffer_copy(block or b"\0")
        return self._transfer("tarnix_port_write_wait", buffer, len(block), self._write_timeout_ms)

    def _transfer(self, name: str, buffer: ctypes.Array[ctypes.c_uint8], size: int, timeout_ms: int) -> int:
        """The bytes a waiting read or write moved under one time-out. The library is called
        for a slice of the wait at a time, so that Python handles Ctrl+C meanwhile, as in its
        own blocking calls."""
        deadline = None if timeout_ms < 0 else time.monotonic() + timeout_ms / 1000
        done = 0
        while True:
            left = -1 if deadline is None else max(0, math.ceil((deadline - time.monotonic()) * 1000))
            last = 0 <= left <= _SLICE_MS
            view = (ctypes.c_uint8 * max(size - done, 1)).from_buffer(buffer, done)
            count = ctypes.c_size_t(0)
            try:
                L.call(name, self._handle, view, size - done, left if last else _SLICE_MS, ctypes.byref(count),
                       allowed=() if last else (L.ERR_TIMEOUT,))
            except TarnixError:
                # What a read got before the line failed is given first; the next read fails.
                if done + count.value == 0 or name != "tarnix_port_read_wait":
                    raise
                return done + count.value
            done += count.value
            if done >= size or last:
                return done

    def _queues(self) -> Tuple[int, int]:
        waiting, unsent = ctypes.c_size_t(0), ctypes.c_size_t(0)
        L.call("tarnix_port_queues", self._handle, ctypes.byref(waiting), ctypes.byref(unsent))
        return waiting.value, unsent.value

    @property
    def in_waiting(self) -> int:
        """Bytes received and not yet read."""
        return self._queues()[0]

    @property
    def out_waiting(self) -> int:
        """Bytes written and not yet sent."""
        return self._queues()[1]

    def flush(self) -> None:
        """Waits until everything written has been sent."""
        L.call("tarnix_port_drain", self._handle)

    def reset_input_buffer(self) -> None:
        """Drops what was received and not yet read."""
        L.call("tarnix_port_discard", self._handle, 1, 0)

    def reset_output_buffer(self) -> None:
        """Drops what waits to be sent."""
        L.call("tarnix_port_discard", self._handle, 0, 1)

    def send_break(self, duration: float = 0.25) -> None:
        """Sends a break for `duration` seconds."""
        L.call("tarnix_port_send_break", self._handle, _milliseconds(duration, "break"))

    # -- modem lines --------------------------------------------------------------------

    def _set_lines(self, dtr: int, rts: int) -> None:
        L.call("tarnix_port_set_lines", self._handle, dtr, rts)

    @property
    def dtr(self) -> bool:
        """The DTR line: on (True) or off; opening switches it on. Set on a closed port, it takes effect at the next open."""
        return self._dtr

    @dtr.setter
    def dtr(self, on: bool) -> None:
        if self.is_open:
            self._set_lines(int(bool(on)), -1)
        self._dtr = bool(on)

    @property
    def rts(self) -> bool:
        """The RTS line, as DTR."""
        return self._rts

    @rts.setter
    def rts(self, on: bool) -> None:
        if self.is_open:
            self._set_lines(-1, int(bool(on)))
        self._rts = bool(on)

    def _modem(self, bit: int) -> bool:
        lines = ctypes.c_uint32(0)
        L.call("tarnix_port_modem_lines", self._handle, ctypes.byref(lines))
        return bool(lines.value & bit)

    @property
    def cts(self) -> bool:
        """True while the far end drives CTS; fails on a device without modem lines (a pty)."""
        return self._modem(_CTS)

    @property
    def dsr(self) -> bool:
        """True while the far end drives DSR; as cts."""
        return self._modem(_DSR)

    @property
    def ri(self) -> bool:
        """True while the far end drives RI (ring indicator); as cts."""
        return self._modem(_RI)

    @property
    def cd(self) -> bool:
        """True while the far end drives DCD (carrier detect); as cts."""
        return self._modem(_DCD)


__all__ = ["Serial", "TarnixError"]
