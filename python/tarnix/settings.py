"""A radio's settings as a mapping: strings, 32-bit numbers and byte blocks."""

from __future__ import annotations

import ctypes
import functools
import os
import time
from typing import Any, Callable, Dict, Iterator, List, MutableMapping, Optional, Tuple, TypeVar, Union, cast

from . import _library as L
from .errors import TarnixError

Value = Union[str, int, bytes]

_Method = TypeVar("_Method", bound=Callable[..., Any])


def _on_file(method: _Method) -> _Method:
    """A failure of the settings file (not of an argument) names the file as its ``filename``,
    as an OSError of a file does."""

    @functools.wraps(method)
    def named(self: "Settings", *args: Any, **kwargs: Any) -> Any:
        try:
            return method(self, *args, **kwargs)
        except L.ArgumentError:
            raise
        except TarnixError as error:
            if error.filename is None:
                error.filename = self.file
            raise

    return cast(_Method, named)

STRING = 1
BINARY = 3
DWORD = 4


# Every write through any Settings object of this process counts here, so that a listing
# taken before it is not used after it.
_writes = [0]


class Settings(MutableMapping[str, Value]):
    """The stored values of one radio, read from its settings file at every access.

    A string value reads as str, a 32-bit number as int, anything else as bytes. Assigning
    a str stores a string, an int (0 to 2**32 - 1; a negative one as its 32-bit pattern) a
    number, and bytes a byte block. The typed getters read as the Windows library does.

    Iterating reads every name, type and value in one pass, so that dict(settings) and
    items() read the file once: a value asked for by a name that pass gave comes from it
    while no write went through a Settings object of this process since, and the file is
    the same file, unchanged, as looked at most a millisecond before.
    """

    def __init__(self, radio: str) -> None:
        self.radio = radio
        self._radio = L.encode(radio, "radio name")
        L.text("tarnix_settings_file", self._radio)  # refuses a name that names no file
        # The last listing: the file's stamp, when it was last seen so, and the values.
        self._listed: Optional[Tuple[object, List[float], Dict[str, Tuple[int, bytes]]]] = None
        self._listed_after = 0  # the count of writes it saw

    @property
    def file(self) -> str:
        """The settings file's path, whether it exists or not."""
        path = L.text("tarnix_settings_file", self._radio)
        assert path is not None
        return path

    @_on_file
    def check(self) -> None:
        """Raises SettingsDamagedError when the file cannot be read as settings."""
        L.call("tarnix_settings_check", self._radio)

    @_on_file
    def raw(self, name: str) -> Optional[Tuple[int, bytes]]:
        """(type, bytes) of a stored value, or None."""
        key = L.encode(name, "setting name")
        kind, length = ctypes.c_uint32(0), ctypes.c_size_t(0)
        found = L.call(
            "tarnix_settings_get", self._radio, key, ctypes.byref(kind), None, 0, ctypes.byref(length),
            allowed=(L.ERR_NOT_FOUND, L.ERR_SIZE),
        )
        if found == L.ERR_NOT_FOUND:
            return None
        buffer = (ctypes.c_uint8 * max(length.value, 1))()
        found = L.call(
            "tarnix_settings_get", self._radio, key, ctypes.byref(kind), buffer, length.value, ctypes.byref(length),
            allowed=(L.ERR_NOT_FOUND,),
        )
        return None if found == L.ERR_NOT_FOUND else (kind.value, bytes(buffer[: length.value]))

    def __getitem__(self, name: str) -> Value:
        stored = self._from_listing(name)
        if stored is None:
            stored = self.raw(name)
        if stored is None:
            raise KeyError(name)
        kind, data = stored
        if kind == STRING:
            return data.decode(L.ENCODING, L.ERRORS)
        if kind == DWORD and len(data) == 4:
            return int.from_bytes(data, "little")
        return data

    @_on_file
    def __setitem__(self, name: str, value: Value) -> None:
        key = L.encode(name, "setting name")
        _writes[0] += 1
        if isinstance(value, str):
            L.call("tarnix_settings_set_string", self._radio, key, L.encode(value, "value"))
        elif isinstance(value, int):
            if not -(2**31) <= value < 2**32:
                raise L.ArgumentError(f"{value} does not fit 32 bits.", L.ERR_ARG)
            L.call("tarnix_settings_set_dword", self._radio, key, value & 0xFFFFFFFF)
        elif isinstance(value, (bytes, bytearray, memoryview)):
            block = bytes(value)
            buffer = (ctypes.c_uint8 * max(len(block), 1)).from_buffer_copy(block or b"\0")
            L.call("tarnix_settings_set_binary", self._radio, key, buffer, len(block))
        else:
            raise L.ArgumentError(f"A setting is a str, an int or bytes, not {type(value).__name__}.", L.ERR_ARG)

    @_on_file
    def __delitem__(self, name: str) -> None:
        _writes[0] += 1
        if L.call("tarnix_settings_delete", self._radio, L.encode(name, "setting name"), allowed=(L.ERR_NOT_FOUND,)):
            raise KeyError(name)

    def __iter__(self) -> Iterator[str]:
        return iter(self._names())

    def __len__(self) -> int:
        return len(self._names())

    def __contains__(self, name: object) -> bool:
        return isinstance(name, str) and self.raw(name) is not None

    def _stamp(self, path: str) -> object:
        """What tells the same file unchanged: where it is, which file, its size and times."""
        try:
            info = os.stat(path)
        except OSError:
            return None
        return (path, info.st_dev, info.st_ino, info.st_size, info.st_mtime_ns, info.st_ctime_ns)

    @_on_file
    def _names(self) -> List[str]:
        """Every stored name, in the file's order, with the values read in the same pass."""
        path = self.file
        stamp = self._stamp(path)
        listed: Dict[str, Tuple[int, bytes]] = {}

        def visit(context, name, name_length, kind, data, size):  # type: ignore[no-untyped-def]
            listed[ctypes.string_at(name, name_length).decode(L.ENCODING, L.ERRORS)] = (kind, ctypes.string_at(data, size))
            return 0

        self._listed_after = _writes[0]
        L.call("tarnix_settings_each", self._radio, L.SETTING_VISITOR(visit), None, None)
        unchanged = stamp is not None and stamp == self._stamp(path)
        self._listed = (stamp, [time.monotonic()], listed) if unchanged else None
        return list(listed)

    def _from_listing(self, name: str) -> Optional[Tuple[int, bytes]]:
        """The value the last listing read, while its file is unchanged; None otherwise."""
        if self._listed is None or self._listed_after != _writes[0]:
            return None
        stamp, seen, listed = self._listed
        stored = listed.get(name)
        if stored is None:
            return None
        now = time.monotonic()
        if now - seen[0] > 0.001:  # a look at the file costs more than the whole lookup
            if stamp != self._stamp(stamp[0]):  # type: ignore[index]
                self._listed = None
                return None
            seen[0] = now
        return stored

    @_on_file
    def get_string(self, name: str, default: Optional[str] = None) -> Optional[str]:
        """A string as the Windows library reads it (up to 255 bytes, to the first NUL)."""
        found = L.text("tarnix_settings_get_string", self._radio, L.encode(name, "setting name"),
                       allowed=(L.ERR_NOT_FOUND,))
        return default if found is None else found

    @_on_file
    def get_dword(self, name: str, default: Optional[int] = None) -> Optional[int]:
        """A 32-bit number: a value of up to 4 bytes fills its own bytes of a zeroed number."""
        value = ctypes.c_uint32(0)
        found = L.call("tarnix_settings_get_dword", self._radio, L.encode(name, "setting name"),
                       ctypes.byref(value), allowed=(L.ERR_NOT_FOUND,))
        return default if found == L.ERR_NOT_FOUND else value.value

    @_on_file
    def get_binary(self, name: str, default: Optional[bytes] = None, size: int = 32767) -> Optional[bytes]:
        """A byte block of at most `size` bytes (1 to 32767)."""
        size = L.int32(size, "size")
        buffer = (ctypes.c_uint8 * max(size, 1))()
        length = ctypes.c_size_t(0)
        found = L.call("tarnix_settings_get_binary", self._radio, L.encode(name, "setting name"), buffer, size,
                       ctypes.byref(length), allowed=(L.ERR_NOT_FOUND,))
        return default if found == L.ERR_NOT_FOUND else bytes(buffer[: length.value])

    @property
    @_on_file
    def remembered_port(self) -> int:
        """The radio's remembered serial port, 0 for none."""
        port = ctypes.c_int32(0)
        L.call("tarnix_remembered_port", self._radio, ctypes.byref(port))
        return port.value

    @remembered_port.setter
    @_on_file
    def remembered_port(self, port: int) -> None:
        _writes[0] += 1
        L.call("tarnix_remember_port", self._radio, L.int32(port, "port"))

    def __repr__(self) -> str:
        return f"Settings({self.radio!r})"
