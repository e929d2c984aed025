"""A serial port in the shape Python programs know: tarnix.Serial, with the API of the common
serial library (its Serial class, its exceptions, its names old and new)."""

from __future__ import annotations

import ctypes
import io
import time

from . import _library as L
from .constants import (
    EIGHTBITS,
    FIVEBITS,
    PARITY_EVEN,
    PARITY_MARK,
    PARITY_NONE,
    PARITY_ODD,
    PARITY_SPACE,
    SEVENBITS,
    SIXBITS,
    STOPBITS_ONE,
    STOPBITS_ONE_POINT_FIVE,
    STOPBITS_TWO,
)
from .errors import ArgumentError, NoPortOpenError, SerialException, SerialTimeoutException, TarnixError

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Dict, Iterator, Optional, Tuple, Union

    Port = Union[str, int, None]

    class _CharArray(ctypes.Array[ctypes.c_char]):
        """A char array as ctypes has it: a slice of it is bytes, which typeshed leaves out."""

        def __getitem__(self, index: slice) -> bytes: ...  # type: ignore[override]

# The library's codes of the parities and stop bits.
_PARITY_CODES = {PARITY_NONE: 0, PARITY_ODD: 1, PARITY_EVEN: 2, PARITY_MARK: 3, PARITY_SPACE: 4}
PARITIES = (PARITY_NONE, PARITY_ODD, PARITY_EVEN, PARITY_MARK, PARITY_SPACE)
_STOP_CODES = {1: 0, 1.5: 1, 2: 2}
_CTS, _DSR, _RI, _DCD = 0x10, 0x20, 0x40, 0x80
_XONXOFF, _RTSCTS, _DSRDTR = 1, 2, 4
# The longest a single call into the library waits for a transfer, so that Python handles
# Ctrl+C meanwhile, as in its own blocking calls.
_SLICE_MS = 100
# A read takes at most this much at a time into the object's buffer, and grows its result
# with what arrives: read(300_000_000) with 3 bytes waiting allocates no 300 MB.
_CHUNK = 65536
_SETTINGS = (
    "baudrate",
    "bytesize",
    "parity",
    "stopbits",
    "xonxoff",
    "dsrdtr",
    "rtscts",
    "timeout",
    "write_timeout",
    "inter_byte_timeout",
)

_monotonic = time.monotonic
_INFINITY = float("inf")


def _milliseconds(seconds: Optional[float], what: str) -> int:
    """A time-out for the library: None waits without limit (-1), 0 does not wait."""
    if seconds is None:
        return -1
    kind = type(seconds)
    if not (kind is int or kind is float) and (isinstance(seconds, bool) or not isinstance(seconds, (int, float))):
        raise ArgumentError(f"Not a valid {what}: {seconds!r}.", L.ERR_ARG)
    if not seconds >= 0:  # below 0, or not a number
        raise ArgumentError(f"Not a valid {what}: {seconds!r}.", L.ERR_ARG)
    if seconds == _INFINITY:
        return -1
    milliseconds = seconds * 1000
    if milliseconds >= 2**31 - 1:  # the longest the library waits; int() fails on a float this large
        return 2**31 - 1
    whole = int(milliseconds)
    return whole + (whole < milliseconds)


def _gap_ms(seconds: Optional[float]) -> int:
    """The longest gap between bytes for the library: whole milliseconds, 1 or more; 0 for none."""
    milliseconds = _milliseconds(seconds, "inter-byte timeout")
    return max(milliseconds, 1) if milliseconds >= 0 else 0


def _older_arguments(
    kwargs: Dict[str, Any], write_timeout: Optional[float], inter_byte_timeout: Optional[float]
) -> Tuple[Optional[float], Optional[float]]:
    """The time-outs, with the older keywords' values where they are given; any other keyword is refused."""
    if "writeTimeout" in kwargs:
        write_timeout = kwargs.pop("writeTimeout")
    if "interCharTimeout" in kwargs:
        inter_byte_timeout = kwargs.pop("interCharTimeout")
    if kwargs:
        raise ArgumentError(f"unexpected keyword arguments: {kwargs!r}", L.ERR_ARG)
    return write_timeout, inter_byte_timeout


def _left_ms(deadline: float) -> int:
    left = (deadline - _monotonic()) * 1000
    if left <= 0:
        return 0
    whole = int(left)
    return whole + (whole < left)


def _port_number(port: str) -> Optional[int]:
    """3 for "3", "COM3" or "com3"; None for anything else."""
    digits = port[3:] if port[:3].upper() == "COM" else port
    # ASCII digits only: str.isdigit() also takes "²", which int() refuses.
    return int(digits) if digits.isascii() and digits.isdigit() and 1 <= int(digits) <= 255 else None


def _check_port(port: Any) -> None:
    if port is not None and not isinstance(port, (str, int)) or isinstance(port, bool):
        raise ArgumentError(f"A port is a device path, a number or None, not {port!r}.", L.ERR_ARG)
    if isinstance(port, int) and not 1 <= port <= 255:
        raise ArgumentError(f"A port number runs from 1 to 255: {port}.", L.ERR_ARG)
    if isinstance(port, str) and not port.startswith("/") and _port_number(port) is None:
        raise ArgumentError(f"{port!r} is neither a device path nor a port number.", L.ERR_ARG)


class Serial(io.RawIOBase):
    """A serial port: a device path ("/dev/ttyUSB0"), a port-table number (3) or "COM3".

    The arguments, attributes and methods are those of the common serial library's Serial.
    timeout and write_timeout are seconds: None waits without limit, 0 not at all. A read
    returns as soon as it has `size` bytes, or with fewer when the time-out runs out. Opening
    raises PortHeldError when another program holds the port, PortPermissionError (a
    PermissionError) when the user may not open it, NoSuchPortError (a FileNotFoundError)
    when there is no such port; it drops what was received before. Line settings changed on an
    open port are applied to it in place: DTR and RTS stay as they are.
    """

    BAUDRATES = (
        50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200,
        230400, 460800, 500000, 576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000,
        3500000, 4000000,
    )  # fmt: skip
    BYTESIZES = (FIVEBITS, SIXBITS, SEVENBITS, EIGHTBITS)
    PARITIES = (PARITY_NONE, PARITY_EVEN, PARITY_ODD, PARITY_MARK, PARITY_SPACE)
    STOPBITS = (STOPBITS_ONE, STOPBITS_ONE_POINT_FIVE, STOPBITS_TWO)

    # The state, declared for the checker only: annotations without values make no class
    # attributes, so __setattr__ still refuses these names from outside; the class sets them
    # with object.__setattr__.
    _handle: Optional[int]  # the library's object, once made
    _open: bool
    _dtr: bool
    _rts: bool
    _break: bool
    _buffer: Optional[_CharArray]
    _buffer_at: int  # its address, set with it
    _count: ctypes.c_size_t
    _count_at: int
    _port: Port
    _baudrate: int
    _bytesize: int
    _parity: str
    _stopbits: float
    _xonxoff: bool
    _rtscts: bool
    _dsrdtr: bool
    _timeout: Optional[float]
    _timeout_ms: int
    _write_timeout: Optional[float]
    _write_timeout_ms: int
    _inter_byte_timeout: Optional[float]
    _gap_ms: int
    _exclusive: Optional[bool]
    _shared: bool
    _read_wait: Callable[..., int]
    _write_wait: Callable[..., int]

    def __init__(
        self,
        port: Port = None,
        baudrate: int = 9600,
        bytesize: int = EIGHTBITS,
        parity: str = PARITY_NONE,
        stopbits: float = STOPBITS_ONE,
        timeout: Optional[float] = None,
        xonxoff: bool = False,
        rtscts: bool = False,
        write_timeout: Optional[float] = None,
        dsrdtr: bool = False,
        inter_byte_timeout: Optional[float] = None,
        exclusive: Optional[bool] = None,
        **kwargs: Any,
    ) -> None:
        if kwargs:
            write_timeout, inter_byte_timeout = _older_arguments(kwargs, write_timeout, inter_byte_timeout)
        if type(port) is not str or port[:1] != "/":
            _check_port(port)
        self._check_line(baudrate, bytesize, parity, stopbits)
        timeout_ms = _milliseconds(timeout, "timeout")
        write_timeout_ms = _milliseconds(write_timeout, "write timeout")
        gap_ms = _gap_ms(inter_byte_timeout)
        handle = ctypes.c_void_p()
        result = L.lib().tarnix_port_new(ctypes.byref(handle))
        if result:
            raise L.error_of(result, "tarnix_port_new")
        # The state at once, past __setattr__ and the properties: their checks are made above.
        state = self.__dict__
        state["_handle"] = handle.value  # the library's object, freed by __del__
        state["_open"] = False
        state["_dtr"] = state["_rts"] = True
        state["_break"] = False
        state["_buffer"] = None  # made at the first read
        count = ctypes.c_size_t(0)
        state["_count"] = count
        state["_count_at"] = ctypes.addressof(count)
        state["_port"] = port
        state["_baudrate"] = baudrate
        state["_bytesize"] = bytesize
        state["_parity"] = parity
        state["_stopbits"] = stopbits
        state["_xonxoff"] = bool(xonxoff)
        state["_rtscts"] = bool(rtscts)
        state["_dsrdtr"] = bool(rtscts if dsrdtr is None else dsrdtr)
        state["_timeout"] = timeout
        state["_write_timeout"] = write_timeout
        state["_inter_byte_timeout"] = inter_byte_timeout
        state["_timeout_ms"] = timeout_ms
        state["_write_timeout_ms"] = write_timeout_ms
        state["_gap_ms"] = gap_ms
        state["_exclusive"] = exclusive
        state["_shared"] = False  # what the library's object was last told
        # The transfers' calls, found once: a read or write is one call into the library.
        state["_read_wait"] = L.fast["tarnix_port_read_wait"]
        state["_write_wait"] = L.fast["tarnix_port_write_wait"]
        if port is not None:
            self.open()

    def __setattr__(self, name: str, value: Any) -> None:
        # Settings the class does not have are a mistake, never a silent new attribute:
        # `s.writetimeout = 1` would otherwise do nothing. A subclass may add its own.
        if type(self) is Serial and not hasattr(Serial, name):
            raise AttributeError(f"'Serial' object has no attribute '{name}'")
        object.__setattr__(self, name, value)

    # -- configuration ------------------------------------------------------------------

    @staticmethod
    def _check_line(baudrate: Any, bytesize: Any, parity: Any, stopbits: Any) -> None:
        if isinstance(baudrate, bool) or not isinstance(baudrate, int) or not 0 < baudrate < 2**32:
            raise ArgumentError(f"Not a valid baudrate: {baudrate!r}", L.ERR_ARG)
        if type(bytesize) is not int or bytesize not in (5, 6, 7, 8):
            raise ArgumentError(f"Not a valid byte size: {bytesize!r}", L.ERR_ARG)
        if parity not in _PARITY_CODES:
            raise ArgumentError(f"Not a valid parity: {parity!r}", L.ERR_ARG)
        if stopbits not in _STOP_CODES or isinstance(stopbits, bool):
            raise ArgumentError(f"Not a valid stop bit size: {stopbits!r}", L.ERR_ARG)

    def _line(self) -> Tuple[int, int, int, int]:
        return self._baudrate, _PARITY_CODES[self._parity], self._bytesize, _STOP_CODES[self._stopbits]

    def _flow(self) -> int:
        return (_XONXOFF if self._xonxoff else 0) | (_RTSCTS if self._rtscts else 0) | (_DSRDTR if self._dsrdtr else 0)

    def _change(self, **values: Any) -> None:
        """New settings, applied to the open port in place; on a refusal nothing changes."""
        old = {name: getattr(self, name) for name in values}
        for name, value in values.items():
            object.__setattr__(self, name, value)
        if self._open:
            try:
                L.call("tarnix_port_set_line", self._handle, *self._line(), self._flow())
            except TarnixError:
                for name, value in old.items():
                    object.__setattr__(self, name, value)
                raise

    @property
    def port(self) -> Port:
        """The port: a device path, a port-table number, "COM3", or None (no port yet); setting it does not open it."""
        return self._port

    @port.setter
    def port(self, port: Port) -> None:
        # An open port is closed, and the new one opened, as the common library does.
        _check_port(port)
        was_open = self._open
        if was_open:
            self.close()
        object.__setattr__(self, "_port", port)
        if was_open and port is not None:
            self.open()

    @property
    def name(self) -> Optional[str]:
        """The device: the path given, or the port table's device of a number."""
        if isinstance(self._port, str) and self._port.startswith("/"):
            return self._port
        if self._port is None:
            return None
        number = self._port if isinstance(self._port, int) else _port_number(self._port)
        return L.text("tarnix_port_device", number, allowed=(L.ERR_NOT_FOUND,)) or str(self._port)

    @property
    def portstr(self) -> Optional[str]:
        """The device, as name (the common library's older name)."""
        return self.name

    @property
    def baudrate(self) -> int:
        """The speed in baud; set on an open port, it applies there in place, DTR and RTS as they are."""
        return self._baudrate

    @baudrate.setter
    def baudrate(self, value: int) -> None:
        self._check_line(value, self._bytesize, self._parity, self._stopbits)
        self._change(_baudrate=value)

    @property
    def bytesize(self) -> int:
        """The data bits of a byte, 5 to 8; set as the baud rate."""
        return self._bytesize

    @bytesize.setter
    def bytesize(self, value: int) -> None:
        self._check_line(self._baudrate, value, self._parity, self._stopbits)
        self._change(_bytesize=value)

    @property
    def parity(self) -> str:
        """The parity, one of "N", "O", "E", "M", "S"; set as the baud rate."""
        return self._parity

    @parity.setter
    def parity(self, value: str) -> None:
        self._check_line(self._baudrate, self._bytesize, value, self._stopbits)
        self._change(_parity=value)

    @property
    def stopbits(self) -> float:
        """The stop bits, 1, 1.5 or 2; set as the baud rate."""
        return self._stopbits

    @stopbits.setter
    def stopbits(self, value: float) -> None:
        self._check_line(self._baudrate, self._bytesize, self._parity, value)
        self._change(_stopbits=value)

    @property
    def xonxoff(self) -> bool:
        """Software flow control (XON/XOFF) on or off; set as the baud rate."""
        return self._xonxoff

    @xonxoff.setter
    def xonxoff(self, value: bool) -> None:
        self._change(_xonxoff=bool(value))

    @property
    def rtscts(self) -> bool:
        """Hardware flow control by RTS and CTS on or off; set as the baud rate."""
        return self._rtscts

    @rtscts.setter
    def rtscts(self, value: bool) -> None:
        self._change(_rtscts=bool(value))

    @property
    def dsrdtr(self) -> bool:
        """Hardware flow control by DTR and DSR on or off; set as the baud rate (None follows rtscts)."""
        return self._dsrdtr

    @dsrdtr.setter
    def dsrdtr(self, value: Optional[bool]) -> None:
        self._change(_dsrdtr=bool(self._rtscts if value is None else value))

    @property
    def timeout(self) -> Optional[float]:
        """The read time-out in seconds: None or infinity waits without limit, 0 not at all."""
        return self._timeout

    @timeout.setter
    def timeout(self, value: Optional[float]) -> None:
        object.__setattr__(self, "_timeout_ms", _milliseconds(value, "timeout"))
        object.__setattr__(self, "_timeout", value)

    @property
    def write_timeout(self) -> Optional[float]:
        """The write time-out in seconds, as the read time-out."""
        return self._write_timeout

    @write_timeout.setter
    def write_timeout(self, value: Optional[float]) -> None:
        object.__setattr__(self, "_write_timeout_ms", _milliseconds(value, "write timeout"))
        object.__setattr__(self, "_write_timeout", value)

    @property
    def inter_byte_timeout(self) -> Optional[float]:
        """The longest gap between bytes of a read in seconds, or None for no limit; a read ends at a longer gap."""
        return self._inter_byte_timeout

    @inter_byte_timeout.setter
    def inter_byte_timeout(self, value: Optional[float]) -> None:
        object.__setattr__(self, "_gap_ms", _gap_ms(value))
        object.__setattr__(self, "_inter_byte_timeout", value)

    @property
    def exclusive(self) -> Optional[bool]:
        """None or True: the port is held exclusively (tarnix's default); False shares it with
        other shared opens. Takes effect at the next open."""
        return self._exclusive

    @exclusive.setter
    def exclusive(self, value: Optional[bool]) -> None:
        object.__setattr__(self, "_exclusive", value)

    def get_settings(self) -> Dict[str, Any]:
        """The settings that apply_settings takes, as a dict."""
        return {name: getattr(self, name) for name in _SETTINGS}

    def apply_settings(self, settings: Dict[str, Any]) -> None:
        """Applies the known settings of a dict (others are ignored), to an open port in one step."""
        line = [settings.get(name, getattr(self, name)) for name in ("baudrate", "bytesize", "parity", "stopbits")]
        self._check_line(*line)
        for name in ("timeout", "write_timeout", "inter_byte_timeout"):
            if name in settings:
                _milliseconds(settings[name], name.replace("_", " "))
        for name in ("timeout", "write_timeout", "inter_byte_timeout"):
            if name in settings:
                setattr(self, name, settings[name])
        flow = {f"_{name}": bool(settings[name]) for name in ("xonxoff", "rtscts", "dsrdtr") if name in settings}
        self._change(_baudrate=line[0], _bytesize=line[1], _parity=line[2], _stopbits=line[3], **flow)

    # -- opening and closing ------------------------------------------------------------

    @property
    def is_open(self) -> bool:
        """True while the object holds an open port."""
        return self._open

    @property
    def number(self) -> int:
        """The port's number in the port table (or the one it took for a device outside it)."""
        number = ctypes.c_int32(0)
        L.call("tarnix_port_number", self._handle, ctypes.byref(number))
        return number.value

    def open(self) -> None:
        """Opens the port: SerialException when it is open already. What was received
        before is dropped, DTR and RTS go as set (on, unless a handshake has them)."""
        if self._open:
            raise SerialException("Port is already open.")
        if self._port is None:
            raise ArgumentError("No port to open: give a device path or a number.", L.ERR_ARG)
        lib = L.lib()
        handle = self._handle
        shared = self._exclusive is False
        if shared or self._shared:  # the library's objects open exclusively unless told
            L.call("tarnix_port_set_exclusive", handle, 0 if shared else 1)
            object.__setattr__(self, "_shared", shared)
        line = self._line()
        port = self._port
        if isinstance(port, str) and port[:1] == "/":
            result = lib.tarnix_port_open_device(handle, L.encode(port, "device"), *line, None)
            if result:
                raise L.error_of(result, "tarnix_port_open_device", port)
        else:
            number = port if isinstance(port, int) else _port_number(port)
            L.call("tarnix_port_set_number", handle, number)
            device = L.text("tarnix_port_device", number, allowed=(L.ERR_NOT_FOUND,))
            L.call("tarnix_port_open_with", handle, *line, None, filename=device)
        self.__dict__["_open"] = True
        try:
            # The library opens with no flow control, DTR and RTS on and no break.
            if self._xonxoff or self._rtscts or self._dsrdtr or not (self._dtr and self._rts) or self._break:
                self._set_up(handle, line)
            result = lib.tarnix_port_discard(handle, 1, 0)
            if result:
                raise L.error_of(result, "tarnix_port_discard")
        except BaseException:
            self.close()
            raise

    def _set_up(self, handle: Optional[int], line: Tuple[int, int, int, int]) -> None:
        """The flow control, lines and break of the object, on a port just opened."""
        flow = self._flow()
        if flow:
            L.call("tarnix_port_set_line", handle, *line, flow)
        dtr = -1 if self._dsrdtr or self._dtr else 0
        rts = -1 if self._rtscts or self._rts else 0
        if dtr == 0 or rts == 0:
            L.call("tarnix_port_set_lines", handle, dtr, rts)
        if self._break:
            L.call("tarnix_port_set_break", handle, 1)

    def close(self) -> None:
        """Closes the port, with DTR and RTS off. Closing a closed port does nothing."""
        handle = self._handle
        if handle:
            self.__dict__["_open"] = False
            result = L.lib().tarnix_port_close(handle)
            if result:
                raise L.error_of(result, "tarnix_port_close")

    def __del__(self) -> None:
        state = self.__dict__
        handle = state.get("_handle")
        if handle:
            state["_open"] = False
            state["_handle"] = None
            L.lib().tarnix_port_free(handle)

    def __enter__(self) -> "Serial":
        if not self._open and self._port is not None:
            self.open()
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return (
            f"Serial<id={id(self):#x}, open={self._open}>(port={self._port!r}, baudrate={self._baudrate}, "
            f"bytesize={self._bytesize}, parity={self._parity!r}, stopbits={self._stopbits}, "
            f"timeout={self._timeout}, xonxoff={self._xonxoff}, rtscts={self._rtscts}, dsrdtr={self._dsrdtr})"
        )

    def _needs_open(self) -> None:
        if not self._open:
            raise NoPortOpenError("No comport is open", L.ERR_NO_PORT)

    # -- io.RawIOBase -------------------------------------------------------------------

    def readable(self) -> bool:
        return True

    def writable(self) -> bool:
        return True

    def seekable(self) -> bool:
        return False

    def fileno(self) -> int:
        """The port's descriptor, for select and poll."""
        self._needs_open()
        descriptor = ctypes.c_int32(-1)
        L.call("tarnix_port_descriptor", self._handle, ctypes.byref(descriptor))
        return descriptor.value

    # -- moving bytes -------------------------------------------------------------------

    def _read_at(self, address: int, size: int, timeout_ms: int) -> int:
        """Reads up to `size` bytes to `address` under one time-out (and the gap between
        bytes, when one is set): the number read."""
        gap = self._gap_ms
        read = L.fast["tarnix_port_read_gap"] if gap else self._read_wait
        handle, count, count_at = self._handle, self._count, self._count_at
        timed = timeout_ms >= 0 and (timeout_ms > _SLICE_MS or gap)
        deadline = _monotonic() + timeout_ms / 1000 if timed else None
        done = 0
        while True:
            if deadline is None and timeout_ms >= 0:
                wait, last = timeout_ms, True
            elif deadline is None:
                wait, last = _SLICE_MS, False
            else:
                wait = _left_ms(deadline)
                last = wait <= _SLICE_MS
                if not last:
                    wait = _SLICE_MS
            if gap:
                # After a byte, a call that gets none within the gap ends the read.
                if done and wait > gap:
                    wait, last = gap, False
                started = _monotonic()
                result = read(handle, address + done, size - done, wait, gap, count_at)
            else:
                result = read(handle, address + done, size - done, wait, count_at)
            got = count.value
            done += got
            if result:
                return self._settled(result, done)
            if done >= size or last:
                return done
            # The gap passed without a byte, or ended the call before its time.
            if gap and done and (got == 0 or _monotonic() - started < wait / 1000 - 0.001):
                return done

    def _settled(self, result: int, done: int) -> int:
        """The bytes a read ended with: a cancelled read, or one whose line failed after
        some bytes, gives what it has (the next read fails); other failures raise."""
        if result and result != L.ERR_CANCELLED and (done == 0 or result != L.ERR_FAIL):
            raise L.error_of(result, "tarnix_port_read_wait")
        return done

    def _made_buffer(self) -> _CharArray:
        buffer = self._buffer
        if buffer is not None:
            return buffer
        made: _CharArray = ctypes.create_string_buffer(_CHUNK)  # type: ignore[assignment]
        self.__dict__["_buffer_at"] = ctypes.addressof(made)
        self.__dict__["_buffer"] = made
        return made

    def read(self, size: int = 1) -> bytes:
        """Up to `size` bytes: all of them as soon as they have come, fewer when the
        time-out runs out first."""
        if not self._open:
            self._needs_open()
        if 0 < size <= _CHUNK:
            buffer = self._buffer
            if buffer is None:
                buffer = self._made_buffer()
            address = self._buffer_at
            timeout_ms = self._timeout_ms
            if self._gap_ms:
                return buffer[: self._read_at(address, size, timeout_ms)]
            # One call, where the time-out is short or the bytes come within a slice.
            if 0 <= timeout_ms <= _SLICE_MS:
                if not self._read_wait(self._handle, address, size, timeout_ms, self._count_at):
                    return buffer[: self._count.value]
                return buffer[: self._read_at(address, size, timeout_ms)]
            result = self._read_wait(self._handle, address, size, _SLICE_MS, self._count_at)
            got = self._count.value
            if got == size and not result:
                return buffer[:got]
            if result:
                return buffer[: self._settled(result, got)]
            # A call that ends without every byte and without a failure has waited its whole
            # slice (or its line is gone, which the next call tells).
            left = -1 if timeout_ms < 0 else timeout_ms - _SLICE_MS
            try:
                got += self._read_at(address + got, size - got, left)
            except TarnixError:
                if not got:
                    raise
            return buffer[:got]
        if size < 0:
            raise ArgumentError(f"A read takes 0 bytes or more: {size}.", L.ERR_ARG)
        if size == 0:
            return b""
        return self._read_growing(size)

    def _read_growing(self, size: int) -> bytes:
        # The result grows with what comes, under the one time-out of the whole read.
        buffer = self._made_buffer()
        address = ctypes.addressof(buffer)
        timeout_ms = self._timeout_ms
        deadline = None if timeout_ms < 0 else _monotonic() + timeout_ms / 1000
        result = bytearray()
        while len(result) < size:
            wait = -1 if deadline is None else _left_ms(deadline)
            want = min(size - len(result), _CHUNK)
            got = self._read_at(address, want, wait)
            result += memoryview(buffer)[:got]
            # Fewer than asked: the time-out ran out, the read was cancelled or the line failed.
            if got < want:
                break
        return bytes(result)

    def readinto(self, buffer: Any) -> int:
        """Reads into a writable buffer (bytearray, memoryview, array): the number read."""
        if not self._open:
            self._needs_open()
        view = memoryview(buffer).cast("B")
        size = len(view)
        if size == 0:
            return 0
        try:
            target = (ctypes.c_char * size).from_buffer(view)
        except TypeError:  # read-only
            raise ArgumentError("readinto needs a writable buffer.", L.ERR_ARG) from None
        return self._read_at(ctypes.addressof(target), size, self._timeout_ms)

    def read_all(self) -> bytes:
        """What has been received and not yet read."""
        return self.read(self.in_waiting)

    def read_until(self, expected: bytes = b"\n", size: Optional[int] = None) -> bytes:
        """Bytes up to and with `expected`, at most `size` of them, under one time-out for
        the whole read."""
        return self._read_line(expected, size, each_byte=False)

    def readline(self, size: Optional[int] = -1) -> bytes:
        """Bytes up to and with a line feed, at most `size` of them; the time-out holds for
        each byte, as the io module's readline of read(1) gives it."""
        return self._read_line(b"\n", None if size is None or size < 0 else size, each_byte=True)

    def _read_line(self, expected: bytes, size: Optional[int], each_byte: bool) -> bytes:
        if not self._open:
            self._needs_open()
        timeout_ms = self._timeout_ms
        deadline = None if timeout_ms < 0 else _monotonic() + timeout_ms / 1000
        buffer = self._made_buffer()
        address = ctypes.addressof(buffer)
        line = bytearray()
        while size is None or len(line) < size:
            if deadline is None:
                left = -1
            elif each_byte:
                left = timeout_ms
            else:
                left = _left_ms(deadline)
            if self._read_at(address, 1, left) == 0:
                break
            line += buffer[:1]
            if line.endswith(expected):
                break
        return bytes(line)

    def iread_until(self, *args: Any, **kwargs: Any) -> Iterator[bytes]:
        """read_until again and again, while it gives bytes."""
        while True:
            line = self.read_until(*args, **kwargs)
            if not line:
                break
            yield line

    def write(self, data: Any) -> int:
        """Writes every byte: SerialTimeoutException (a WriteTimeoutError) when the write
        time-out runs out first. A write time-out of 0 writes what fits at once."""
        if not self._open:
            self._needs_open()
        if type(data) is not bytes:
            if isinstance(data, str):
                raise TypeError(f"unicode strings are not supported, please encode to bytes: {data!r}")
            data = bytes(data)
        timeout_ms = self._write_timeout_ms
        # Most writes find room at once: one call, even under a long time-out.
        wait = timeout_ms if 0 <= timeout_ms <= _SLICE_MS else 0
        result = self._write_wait(self._handle, data, len(data), wait, self._count_at)
        if not result or result == L.ERR_CANCELLED or (result == L.ERR_TIMEOUT and timeout_ms == 0):
            return self._count.value
        if result == L.ERR_TIMEOUT and (timeout_ms < 0 or timeout_ms > _SLICE_MS):
            done = self._count.value
            return done + self._write_sliced(data[done:], timeout_ms)
        raise L.error_of(result, "tarnix_port_write_wait")

    def _write_sliced(self, data: bytes, timeout_ms: int) -> int:
        write = self._write_wait
        deadline = None if timeout_ms < 0 else _monotonic() + timeout_ms / 1000
        done, size = 0, len(data)
        while True:
            wait = _SLICE_MS if deadline is None else min(_left_ms(deadline), _SLICE_MS)
            last = deadline is not None and wait < _SLICE_MS
            block = data if done == 0 else data[done:]
            result = write(self._handle, block, size - done, wait, self._count_at)
            done += self._count.value
            if result == L.OK or result == L.ERR_CANCELLED:
                return done
            if result != L.ERR_TIMEOUT or last:
                raise L.error_of(result, "tarnix_port_write_wait")

    def cancel_read(self) -> None:
        """Stops a read that waits, from another thread: it returns what it has. Made while
        no read waits, it stops the next one."""
        if self._open:
            L.call("tarnix_port_cancel", self._handle, 1, 0)

    def cancel_write(self) -> None:
        """Stops a write that waits, from another thread: it returns the number written."""
        if self._open:
            L.call("tarnix_port_cancel", self._handle, 0, 1)

    def _queues(self) -> Tuple[int, int]:
        if not self._open:
            self._needs_open()
        waiting, unsent = ctypes.c_size_t(0), ctypes.c_size_t(0)
        result = L.fast["tarnix_port_queues"](self._handle, ctypes.addressof(waiting), ctypes.addressof(unsent))
        if result:
            raise L.error_of(result, "tarnix_port_queues")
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
        self._needs_open()
        L.call("tarnix_port_drain", self._handle)

    def reset_input_buffer(self) -> None:
        """Drops what was received and not yet read."""
        self._needs_open()
        L.call("tarnix_port_discard", self._handle, 1, 0)

    def reset_output_buffer(self) -> None:
        """Drops what waits to be sent."""
        self._needs_open()
        L.call("tarnix_port_discard", self._handle, 0, 1)

    def send_break(self, duration: float = 0.25) -> None:
        """Sends a break for `duration` seconds."""
        self._needs_open()
        L.call("tarnix_port_send_break", self._handle, _milliseconds(duration, "break"))

    @property
    def break_condition(self) -> bool:
        """True while the line is held in a break (set it to start or end one)."""
        return self._break

    @break_condition.setter
    def break_condition(self, on: bool) -> None:
        if self._open:
            L.call("tarnix_port_set_break", self._handle, int(bool(on)))
        object.__setattr__(self, "_break", bool(on))

    # -- modem lines --------------------------------------------------------------------

    @property
    def dtr(self) -> bool:
        """The DTR line: on (True) or off; opening switches it on. Set on a closed port, it takes effect at the next open."""
        return self._dtr

    @dtr.setter
    def dtr(self, on: bool) -> None:
        if self._open:
            L.call("tarnix_port_set_lines", self._handle, int(bool(on)), -1)
        object.__setattr__(self, "_dtr", bool(on))

    @property
    def rts(self) -> bool:
        """The RTS line, as DTR."""
        return self._rts

    @rts.setter
    def rts(self, on: bool) -> None:
        if self._open:
            L.call("tarnix_port_set_lines", self._handle, -1, int(bool(on)))
        object.__setattr__(self, "_rts", bool(on))

    def _modem(self, bit: int) -> bool:
        self._needs_open()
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

    # -- the common library's older names -----------------------------------------------

    def inWaiting(self) -> int:
        """The bytes received and not yet read, as in_waiting."""
        return self.in_waiting

    def outWaiting(self) -> int:
        """The bytes written and not yet sent, as out_waiting."""
        return self.out_waiting

    def isOpen(self) -> bool:
        """True while the port is open, as is_open."""
        return self._open

    def flushInput(self) -> None:
        """Drops what was received and not yet read, as reset_input_buffer."""
        self.reset_input_buffer()

    def flushOutput(self) -> None:
        """Drops what waits to be sent, as reset_output_buffer."""
        self.reset_output_buffer()

    def sendBreak(self, duration: float = 0.25) -> None:
        """Sends a break for `duration` seconds, as send_break."""
        self.send_break(duration)

    def setDTR(self, value: bool = True) -> None:
        """Switches the DTR line on or off, as setting dtr."""
        self.dtr = value

    def setRTS(self, value: bool = True) -> None:
        """Switches the RTS line on or off, as setting rts."""
        self.rts = value

    def getCTS(self) -> bool:
        """True while the far end drives CTS, as cts."""
        return self.cts

    def getDSR(self) -> bool:
        """True while the far end drives DSR, as dsr."""
        return self.dsr

    def getRI(self) -> bool:
        """True while the far end drives RI, as ri."""
        return self.ri

    def getCD(self) -> bool:
        """True while the far end drives DCD, as cd."""
        return self.cd

    def setPort(self, port: Port) -> None:
        """Sets the port, as setting port."""
        self.port = port

    def getSettingsDict(self) -> Dict[str, Any]:
        """The settings as a dict, as get_settings."""
        return self.get_settings()

    def applySettingsDict(self, settings: Dict[str, Any]) -> None:
        """Applies the settings of a dict, as apply_settings."""
        self.apply_settings(settings)

    @property
    def writeTimeout(self) -> Optional[float]:
        """The write time-out in seconds, as write_timeout."""
        return self.write_timeout

    @writeTimeout.setter
    def writeTimeout(self, value: Optional[float]) -> None:
        self.write_timeout = value

    @property
    def interCharTimeout(self) -> Optional[float]:
        """The longest gap between bytes of a read, as inter_byte_timeout."""
        return self.inter_byte_timeout

    @interCharTimeout.setter
    def interCharTimeout(self, value: Optional[float]) -> None:
        self.inter_byte_timeout = value


def serial_for_url(url: str, *args: Any, do_not_open: bool = False, **kwargs: Any) -> Serial:
    """A Serial for a device path (or a port number, or "COM3"); opened unless do_not_open.
    URLs of other kinds ("socket://", "rfc2217://", ...) are not served."""
    if isinstance(url, str) and "://" in url:
        raise ArgumentError(f"invalid URL, protocol {url.split('://', 1)[0]!r} not known", L.ERR_ARG)
    port = Serial(None, *args, **kwargs)
    port.port = url
    if not do_not_open:
        port.open()
    return port


__all__ = ["Serial", "SerialTimeoutException", "serial_for_url"]
