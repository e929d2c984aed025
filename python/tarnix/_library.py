"""Finding and loading libtarnix, the prototypes of its calls, and its results as exceptions."""

from __future__ import annotations

import ctypes
import ctypes.util
import operator
import os
import sys
import sysconfig
import threading
from pathlib import Path
from typing import Any, Callable, Iterator, List, Optional

from .errors import (
    ArgumentError,
    NoSuchPortError,
    PortHeldError,
    SettingsDamagedError,
    TarnixError,
    WriteTimeoutError,
)

# The library's texts are 8-bit: latin-1 maps every byte to one character and back.
ENCODING = "latin-1"

OK = 0
ERR_ARG = -1
ERR_FAIL = -2
ERR_MEM = -3
ERR_NOT_FOUND = -4
ERR_SIZE = -5
ERR_DAMAGED = -6
ERR_NO_PORT = -20
ERR_NO_CABLE = -21
ERR_TIMEOUT = -22

_SONAME = "libtarnix.so.1"

c_int32_p = ctypes.POINTER(ctypes.c_int32)
c_uint32_p = ctypes.POINTER(ctypes.c_uint32)
c_size_t_p = ctypes.POINTER(ctypes.c_size_t)
c_void_pp = ctypes.POINTER(ctypes.c_void_p)
_TEXT_OUT = [ctypes.c_char_p, ctypes.c_size_t, c_size_t_p]


class ProbeFindingStruct(ctypes.Structure):
    _fields_ = [
        ("port", ctypes.c_int32),
        ("outcome", ctypes.c_int32),
        ("port_class", ctypes.c_int32),
        ("open_error", ctypes.c_int32),
        ("lines", ctypes.c_int32),
        ("write_error", ctypes.c_int32),
        ("received_count", ctypes.c_uint32),
        ("received", ctypes.c_uint8 * 19),
    ]


class PortInfoStruct(ctypes.Structure):
    _fields_ = [
        ("number", ctypes.c_int32),
        ("usb", ctypes.c_int32),
        ("vid", ctypes.c_int32),
        ("pid", ctypes.c_int32),
        ("latency", ctypes.c_int32),
        ("latency_writable", ctypes.c_int32),
    ]


# int visit(void* context, const char* name, size_t name_length, uint32_t type, const uint8_t* data, size_t size)
SETTING_VISITOR = ctypes.CFUNCTYPE(
    ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_size_t
)

_u8 = ctypes.c_uint8
_u8_p = ctypes.POINTER(ctypes.c_uint8)
_i32 = ctypes.c_int32
_char_p = ctypes.c_char_p
_size = ctypes.c_size_t
_void_p = ctypes.c_void_p

# name: argument types (every call returns enum tarnix_return unless listed in _VOID).
_PROTOTYPES = {
    "tarnix_last_error_code": [],
    "tarnix_last_error_message": _TEXT_OUT,
    "tarnix_last_error_caption": _TEXT_OUT,
    "tarnix_value_type_from_name": [_char_p, c_int32_p],
    "tarnix_value_type_name": [_i32] + _TEXT_OUT,
    "tarnix_value_type_at": [_size, c_int32_p],
    "tarnix_value_count": [_i32, c_size_t_p],
    "tarnix_value_at": [_i32, _size, c_int32_p] + _TEXT_OUT,
    "tarnix_data_new": [c_void_pp],
    "tarnix_data_free": [_void_p],
    "tarnix_code": [_void_p, _i32, _char_p, c_int32_p],
    "tarnix_text": [_void_p, _i32, _i32] + _TEXT_OUT,
    "tarnix_string_list": [_void_p, _i32, ctypes.POINTER(ctypes.c_int16), _size] + _TEXT_OUT,
    "tarnix_header": [_i32] + _TEXT_OUT,
    "tarnix_decimal_separator": [_void_p, ctypes.c_char_p],
    "tarnix_frequency_text": [_i32, _i32, ctypes.c_char] + _TEXT_OUT,
    "tarnix_offset_text": [_void_p, _i32, _i32] + _TEXT_OUT,
    "tarnix_frequency_from_text": [_char_p, c_int32_p],
    "tarnix_frequency_in_list": [_char_p, _i32, c_int32_p],
    "tarnix_standard_offset": [_i32, c_int32_p],
    "tarnix_repeater_shift": [_i32, c_int32_p],
    "tarnix_offset_between": [_i32, _i32, _i32, c_int32_p, c_int32_p],
    "tarnix_transmit_frequency": [_i32, _i32, _i32, c_int32_p],
    "tarnix_settings_file": [_char_p] + _TEXT_OUT,
    "tarnix_settings_check": [_char_p],
    "tarnix_settings_get": [_char_p, _char_p, c_uint32_p, _u8_p, _size, c_size_t_p],
    "tarnix_settings_get_string": [_char_p, _char_p] + _TEXT_OUT,
    "tarnix_settings_set_string": [_char_p, _char_p, _char_p],
    "tarnix_settings_get_dword": [_char_p, _char_p, c_uint32_p],
    "tarnix_settings_set_dword": [_char_p, _char_p, ctypes.c_uint32],
    "tarnix_settings_get_binary": [_char_p, _char_p, _u8_p, _size, c_size_t_p],
    "tarnix_settings_set_binary": [_char_p, _char_p, _u8_p, _size],
    "tarnix_settings_name_at": [_char_p, _size] + _TEXT_OUT,
    "tarnix_settings_each": [_char_p, SETTING_VISITOR, _void_p, c_size_t_p],
    "tarnix_settings_delete": [_char_p, _char_p],
    "tarnix_remembered_port": [_char_p, c_int32_p],
    "tarnix_remember_port": [_char_p, _i32],
    "tarnix_port_table_at": [_size, c_int32_p] + _TEXT_OUT,
    "tarnix_port_device": [_i32] + _TEXT_OUT,
    "tarnix_port_number_of": [_char_p, c_int32_p],
    "tarnix_port_new": [c_void_pp],
    "tarnix_port_free": [_void_p],
    "tarnix_port_set_number": [_void_p, _i32],
    "tarnix_port_number": [_void_p, c_int32_p],
    "tarnix_port_open_with": [_void_p, ctypes.c_uint32, _u8, _u8, _u8, c_int32_p],
    "tarnix_port_open_device": [_void_p, _char_p, ctypes.c_uint32, _u8, _u8, _u8, c_int32_p],
    "tarnix_port_is_open": [_void_p, c_int32_p],
    "tarnix_port_close": [_void_p],
    "tarnix_port_read_wait": [_void_p, _u8_p, _size, _i32, c_size_t_p],
    "tarnix_port_write_wait": [_void_p, _u8_p, _size, _i32, c_size_t_p],
    "tarnix_port_queues": [_void_p, c_size_t_p, c_size_t_p],
    "tarnix_port_purge": [_void_p],
    "tarnix_port_drain": [_void_p],
    "tarnix_port_discard": [_void_p, _i32, _i32],
    "tarnix_port_set_lines": [_void_p, _i32, _i32],
    "tarnix_port_modem_lines": [_void_p, c_uint32_p],
    "tarnix_port_send_break": [_void_p, _i32],
    "tarnix_probe_ports": [_void_p, c_int32_p, _size, ctypes.POINTER(ProbeFindingStruct)],
    "tarnix_probe_device": [_char_p, ctypes.POINTER(ProbeFindingStruct)],
    "tarnix_scan": [_void_p, c_int32_p],
    "tarnix_port_list_new": [c_void_pp],
    "tarnix_port_list_free": [_void_p],
    "tarnix_port_list_count": [_void_p, c_size_t_p],
    "tarnix_port_list_info": [_void_p, _size, ctypes.POINTER(PortInfoStruct)],
    "tarnix_port_list_text": [_void_p, _size, _i32] + _TEXT_OUT,
}
_VOID = {"tarnix_data_free", "tarnix_port_free", "tarnix_port_list_free"}


def _prefixes() -> Iterator[Path]:
    """The install prefixes where the library may lie beside this package."""
    here = Path(__file__).resolve().parent
    # <prefix>/lib/python3.11/site-packages/tarnix, <prefix>/lib/python3/dist-packages/tarnix
    if len(here.parents) > 3:
        yield here.parents[3]
    yield Path(sys.prefix)


def candidates() -> List[str]:
    """Where the library is looked for, in order: TARNIX_LIBRARY alone when it is set, else
    the install prefix, then the system's library path."""
    explicit = os.environ.get("TARNIX_LIBRARY")
    if explicit:
        return [explicit]
    found: List[str] = []
    multiarch = sysconfig.get_config_var("MULTIARCH")
    libdirs = ["lib"] + ([f"lib/{multiarch}"] if multiarch else []) + ["lib64"]
    for prefix in _prefixes():
        for libdir in libdirs:
            path = str(prefix / libdir / _SONAME)
            if path not in found and os.path.exists(path):
                found.append(path)
    found.append(_SONAME)  # the dynamic loader's own search
    by_name = ctypes.util.find_library("tarnix")
    if by_name and by_name not in found:
        found.append(by_name)
    return found


_lock = threading.Lock()
_library: Optional[ctypes.CDLL] = None


def _load() -> ctypes.CDLL:
    failures = []
    for path in candidates():
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            failures.append(f"{path}: {error}")
            continue
        try:
            for name, argtypes in _PROTOTYPES.items():
                function = getattr(library, name)
                function.argtypes = argtypes
                function.restype = None if name in _VOID else ctypes.c_int
        except AttributeError:  # another library, or an older libtarnix without every call
            failures.append(f"{path}: not libtarnix {_SONAME[len('libtarnix.so.'):]}: it lacks {name}")
            continue
        library.tarnix_last_error_code.restype = ctypes.c_int32
        return library
    raise TarnixError("libtarnix was not found (set TARNIX_LIBRARY to its path): " + "; ".join(failures))


def lib() -> ctypes.CDLL:
    """The loaded library, loaded at the first call."""
    global _library
    if _library is None:
        with _lock:
            if _library is None:
                _library = _load()
    return _library


def path() -> str:
    """The file the library was loaded from."""
    return str(lib()._name)


def _last_text(reader: Callable[..., int]) -> str:
    length = ctypes.c_size_t(0)
    reader(None, 0, ctypes.byref(length))
    buffer = ctypes.create_string_buffer(length.value + 1)
    reader(buffer, len(buffer), ctypes.byref(length))
    return buffer.raw[: length.value].decode(ENCODING)


def error_of(result: int, name: str = "") -> TarnixError:
    """The exception for a failed call's result, carrying the thread's last error. Codes 5
    and 2 are a held or absent port only from a call on a port: from a settings write they
    are a file that could not be written."""
    library = lib()
    message = _last_text(library.tarnix_last_error_message)
    caption = _last_text(library.tarnix_last_error_caption)
    code = library.tarnix_last_error_code()
    kind: type = TarnixError
    if result == ERR_ARG:
        kind = ArgumentError
    elif result == ERR_TIMEOUT:
        kind = WriteTimeoutError
    elif result == ERR_DAMAGED:
        kind = SettingsDamagedError
    elif result == ERR_FAIL and code == 5 and name.startswith("tarnix_port_"):
        kind = PortHeldError
    elif result == ERR_FAIL and code == 2 and name.startswith("tarnix_port_"):
        kind = NoSuchPortError
    return kind(message or f"The library failed with result {result}.", result, code, caption)


def check(result: int, *allowed: int, name: str = "") -> int:
    """The result of call `name` when it is TARNIX_OK or one of `allowed`; the exception
    otherwise."""
    if result == OK or result in allowed:
        return result
    raise error_of(result, name)


def call(name: str, *args: Any, allowed: tuple = ()) -> int:
    return check(getattr(lib(), name)(*args), *allowed, name=name)


def text(name: str, *args: Any, allowed: tuple = ()) -> Optional[str]:
    """A call's text out, grown until it fits; None when the result is one of `allowed`."""
    function = getattr(lib(), name)
    size = 256
    while True:
        buffer = ctypes.create_string_buffer(size)
        length = ctypes.c_size_t(0)
        result = function(*args, buffer, size, ctypes.byref(length))
        if result == ERR_SIZE and length.value + 1 > size:
            size = length.value + 1
            continue
        if result in allowed:
            return None
        check(result, name=name)
        return buffer.raw[: length.value].decode(ENCODING)


def encode(value: str, what: str = "text") -> bytes:
    if not isinstance(value, str):
        raise ArgumentError(f"The {what} is a str, not {type(value).__name__}.", ERR_ARG)
    try:
        data = value.encode(ENCODING)
    except UnicodeEncodeError:
        raise ArgumentError(f"The {what} holds characters beyond 8 bits: {value!r}.", ERR_ARG) from None
    if b"\0" in data:
        raise ArgumentError(f"The {what} holds a NUL character.", ERR_ARG)
    return data


def int32(value: Any, what: str) -> int:
    """A whole number as the library takes it, signed 32-bit; ctypes would cut a wider one to
    its low bits, and int() would take a float or a text."""
    if not isinstance(value, bool):
        try:
            number = operator.index(value)
        except TypeError:
            pass
        else:
            if -(2**31) <= number < 2**31:
                return number
            raise ArgumentError(f"The {what} {number} does not fit 32 bits.", ERR_ARG)
    raise ArgumentError(f"The {what} is a whole number, not {type(value).__name__}.", ERR_ARG)
