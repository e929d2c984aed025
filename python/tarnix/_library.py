"""Finding and loading libtarnix, the prototypes of its calls, and its results as exceptions."""

from __future__ import annotations

# Only what `import tarnix` cannot do without: the rest is imported where it is used.
import _thread
import errno as _errno
import ctypes
import os
import site
import sys

from .errors import (
    ArgumentError as ArgumentError,
    NoPortOpenError,
    NoSuchPortError,
    PortHeldError,
    PortPermissionError,
    SettingsDamagedError,
    TarnixError,
    WriteTimeoutError,
)

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Any, Callable, Dict, Iterator, List, Optional, Tuple, Type

# The library's texts are in the locale's encoding, as the tool's and the file names are:
# Python's file-system encoding (UTF-8 on current systems, and in the C locale), with the
# bytes it cannot decode kept as lone surrogates, so that every text goes back as it came.
ENCODING = sys.getfilesystemencoding()
ERRORS = sys.getfilesystemencodeerrors()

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
ERR_CANCELLED = -23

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
        ("vanished", ctypes.c_uint8),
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

# name: argument types (every call returns enum tarnix_return unless listed in _VOID or
# _RESULTS). tests/python/check_declarations.py holds them against tarnix.h.
_PROTOTYPES = {
    "tarnix_last_error_code": [],
    "tarnix_last_error_errno": [],
    "tarnix_last_error_message": _TEXT_OUT,
    "tarnix_last_error_caption": _TEXT_OUT,
    "tarnix_version": [],
    "tarnix_restore_ports": [],
    "tarnix_not_a_serial_port": [_char_p] + _TEXT_OUT,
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
    "tarnix_data_counter": [_void_p, ctypes.POINTER(ctypes.c_int16)],
    "tarnix_data_set_counter": [_void_p, ctypes.c_int16],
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
    "tarnix_system_error_text": [_i32] + _TEXT_OUT,
    "tarnix_port_table_at": [_size, c_int32_p] + _TEXT_OUT,
    "tarnix_port_table_origin": _TEXT_OUT,
    "tarnix_port_table_problems": _TEXT_OUT,
    "tarnix_port_device": [_i32] + _TEXT_OUT,
    "tarnix_port_number_of": [_char_p, c_int32_p],
    "tarnix_device_latency": [_char_p, c_int32_p, c_int32_p],
    "tarnix_port_new": [c_void_pp],
    "tarnix_port_free": [_void_p],
    "tarnix_port_set_number": [_void_p, _i32],
    "tarnix_port_number": [_void_p, c_int32_p],
    "tarnix_port_use_remembered": [_void_p, _char_p, c_int32_p],
    "tarnix_port_open": [_void_p, c_int32_p],
    "tarnix_port_open_with": [_void_p, ctypes.c_uint32, _u8, _u8, _u8, c_int32_p],
    "tarnix_port_open_device": [_void_p, _char_p, ctypes.c_uint32, _u8, _u8, _u8, c_int32_p],
    "tarnix_port_is_open": [_void_p, c_int32_p],
    "tarnix_port_close": [_void_p],
    "tarnix_port_read": [_void_p, _u8_p, _size, c_size_t_p],
    "tarnix_port_write": [_void_p, _u8_p, _size, c_size_t_p],
    "tarnix_port_write_spaced": [_void_p, _u8_p, _size, _i32],
    "tarnix_port_read_wait": [_void_p, _u8_p, _size, _i32, c_size_t_p],
    "tarnix_port_write_wait": [_void_p, _u8_p, _size, _i32, c_size_t_p],
    "tarnix_port_queues": [_void_p, c_size_t_p, c_size_t_p],
    "tarnix_port_purge": [_void_p],
    "tarnix_port_errors": [_void_p, c_uint32_p],
    "tarnix_port_drain": [_void_p],
    "tarnix_port_discard": [_void_p, _i32, _i32],
    "tarnix_port_set_lines": [_void_p, _i32, _i32],
    "tarnix_port_modem_lines": [_void_p, c_uint32_p],
    "tarnix_port_send_break": [_void_p, _i32],
    "tarnix_port_set_break": [_void_p, _i32],
    "tarnix_port_set_line": [_void_p, ctypes.c_uint32, _u8, _u8, _u8, ctypes.c_uint32],
    "tarnix_port_set_exclusive": [_void_p, _i32],
    "tarnix_port_read_gap": [_void_p, _u8_p, _size, _i32, _i32, c_size_t_p],
    "tarnix_port_cancel": [_void_p, _i32, _i32],
    "tarnix_port_descriptor": [_void_p, c_int32_p],
    "tarnix_probe_ports": [_void_p, c_int32_p, _size, ctypes.POINTER(ProbeFindingStruct)],
    "tarnix_probe_device": [_char_p, ctypes.POINTER(ProbeFindingStruct)],
    "tarnix_probe_ports_errno": [_void_p, c_int32_p, _size, ctypes.POINTER(ProbeFindingStruct), c_int32_p],
    "tarnix_probe_device_errno": [_char_p, ctypes.POINTER(ProbeFindingStruct), c_int32_p],
    "tarnix_port_class": [_void_p, _i32, c_int32_p],
    "tarnix_probe_finding_text": [ctypes.POINTER(ProbeFindingStruct), _char_p] + _TEXT_OUT,
    "tarnix_scan": [_void_p, c_int32_p],
    "tarnix_port_check_cable": [_void_p, _i32, c_int32_p],
    "tarnix_port_list_new": [c_void_pp],
    "tarnix_port_list_free": [_void_p],
    "tarnix_port_list_count": [_void_p, c_size_t_p],
    "tarnix_port_list_info": [_void_p, _size, ctypes.POINTER(PortInfoStruct)],
    "tarnix_port_list_text": [_void_p, _size, _i32] + _TEXT_OUT,
}
_VOID = {"tarnix_data_free", "tarnix_port_free", "tarnix_port_list_free", "tarnix_restore_ports"}
# The calls whose result is neither enum tarnix_return nor void.
_RESULTS = {"tarnix_last_error_code": _i32, "tarnix_version": _char_p}


def result_type(name: str) -> Any:
    """The ctypes result type of call `name`."""
    return None if name in _VOID else _RESULTS.get(name, ctypes.c_int)

# The transfers again, taking buffers and counts as addresses: a call with bytes, or with the
# address of a buffer the caller keeps, converts nothing on the way.
_ADDRESSED: Dict[str, List[Type[ctypes._CData]]] = {
    "tarnix_port_read_wait": [_void_p, _void_p, _size, _i32, _void_p],
    "tarnix_port_write_wait": [_void_p, ctypes.c_char_p, _size, _i32, _void_p],
    "tarnix_port_read_gap": [_void_p, _void_p, _size, _i32, _i32, _void_p],
    "tarnix_port_queues": [_void_p, _void_p, _void_p],
}


def _prefixes() -> Iterator[str]:
    """The install prefixes where the library may lie: the package's own, the environment's,
    and the user's base (~/.local, where make install PREFIX=$HOME/.local puts it, for a
    package installed into a virtual environment)."""
    here = os.path.dirname(os.path.realpath(__file__))
    # <prefix>/lib/python3.11/site-packages/tarnix, <prefix>/lib/python3/dist-packages/tarnix
    parts = here.split(os.sep)
    if len(parts) > 4:
        yield os.sep.join(parts[:-4]) or os.sep
    yield sys.prefix
    yield site.getuserbase()


def candidates() -> List[str]:
    """Where the library is looked for, in order: TARNIX_LIBRARY alone when it is set, else
    the install prefix, then the system's library path."""
    explicit = os.environ.get("TARNIX_LIBRARY")
    if explicit:
        return [explicit]
    import sysconfig

    found: List[str] = []
    multiarch = sysconfig.get_config_var("MULTIARCH")
    libdirs = ["lib"] + ([f"lib/{multiarch}"] if multiarch else []) + ["lib64"]
    for prefix in _prefixes():
        for libdir in libdirs:
            path = os.path.join(prefix, libdir, _SONAME)
            if path not in found and os.path.exists(path):
                found.append(path)
    found.append(_SONAME)  # the dynamic loader's own search
    return found


def _by_name() -> Optional[str]:
    """The library as ctypes.util finds it: asked only when the others fail, since it runs
    programs to look."""
    import ctypes.util

    return ctypes.util.find_library("tarnix")


_lock = _thread.allocate_lock()
_library: Optional[ctypes.CDLL] = None
fast: Dict[str, Callable[..., int]] = {}  # name: the call of _ADDRESSED


def _declare(library: ctypes.CDLL) -> None:
    for name, argtypes in _PROTOTYPES.items():
        function = getattr(library, name)
        function.argtypes = argtypes
        function.restype = result_type(name)
    for name, argtypes in _ADDRESSED.items():
        fast[name] = ctypes.CFUNCTYPE(ctypes.c_int, *argtypes)((name, library))


def _load() -> ctypes.CDLL:
    failures = []
    paths = candidates()
    tried_by_name = bool(os.environ.get("TARNIX_LIBRARY"))
    while paths:
        path = paths.pop(0)
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            failures.append(f"{path}: {error}")
        else:
            try:
                _declare(library)
            except AttributeError as missing:  # another library, or an older libtarnix without every call
                failures.append(f"{path}: not libtarnix {_SONAME[len('libtarnix.so.'):]}: it lacks {str(missing).rsplit(': ', 1)[-1]}")
            else:
                return library
        if not paths and not tried_by_name:
            tried_by_name = True
            by_name = _by_name()
            if by_name and by_name not in failures:
                paths.append(by_name)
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
    return buffer.raw[: length.value].decode(ENCODING, ERRORS)


# The class of a port call's failure, by the errno behind it (the Windows code 5 is both a
# device the user may not open and one another program holds).
_PORT_ERRORS = {
    _errno.EACCES: PortPermissionError,
    _errno.EPERM: PortPermissionError,
    _errno.EBUSY: PortHeldError,
    _errno.ENOENT: NoSuchPortError,
    _errno.ENODEV: NoSuchPortError,
    _errno.ENXIO: NoSuchPortError,
}


def error_of(result: int, name: str = "", filename: Optional[str] = None) -> TarnixError:
    """The exception for a failed call's result, carrying the thread's last error and the
    errno behind it. The port classes come only from a call on a port: from a settings write
    EACCES is a file that could not be written."""
    library = lib()
    message = _last_text(library.tarnix_last_error_message)
    caption = _last_text(library.tarnix_last_error_caption)
    code = library.tarnix_last_error_code()
    number = library.tarnix_last_error_errno()
    kind: Type[TarnixError] = TarnixError
    if result == ERR_ARG:
        kind = ArgumentError
    elif result == ERR_TIMEOUT:
        kind = WriteTimeoutError
    elif result == ERR_NO_PORT:
        kind = NoPortOpenError
    elif result == ERR_DAMAGED:
        kind = SettingsDamagedError
    elif result == ERR_FAIL and name.startswith("tarnix_port_"):
        kind = _PORT_ERRORS.get(number, TarnixError)
    return kind(message or f"The library failed with result {result}.", result, code, caption, number, filename)


def check(result: int, *allowed: int, name: str = "", filename: Optional[str] = None) -> int:
    """The result of call `name` when it is TARNIX_OK or one of `allowed`; the exception
    otherwise, naming `filename` (the device or file of the call) where it has one."""
    if result == OK or result in allowed:
        return result
    raise error_of(result, name, filename)


def call(name: str, *args: Any, allowed: Tuple[int, ...] = (), filename: Optional[str] = None) -> int:
    """Calls `name` with `args`: its result when it is TARNIX_OK or one of `allowed`, the
    exception otherwise, naming `filename` where the call has one."""
    return check(getattr(lib(), name)(*args), *allowed, name=name, filename=filename)


def text(name: str, *args: Any, allowed: Tuple[int, ...] = ()) -> Optional[str]:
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
        return buffer.raw[: length.value].decode(ENCODING, ERRORS)


def encode(value: object, what: str = "text") -> bytes:
    """A text as the library takes it: 8-bit, without a NUL; ArgumentError otherwise."""
    if not isinstance(value, str):
        raise ArgumentError(f"The {what} is a str, not {type(value).__name__}.", ERR_ARG)
    try:
        data = value.encode(ENCODING, ERRORS)
    except UnicodeEncodeError:
        raise ArgumentError(f"The {what} holds characters that the locale's encoding ({ENCODING}) cannot hold: "
                            f"{value!r}.", ERR_ARG) from None
    if b"\0" in data:
        raise ArgumentError(f"The {what} holds a NUL character.", ERR_ARG)
    return data


def int32(value: Any, what: str) -> int:
    """A whole number as the library takes it, signed 32-bit; ctypes would cut a wider one to
    its low bits, and int() would take a float or a text."""
    if not isinstance(value, bool):
        try:
            # What operator.index gives (its __index__), without the import of operator.
            number = range(value).stop
        except TypeError:
            pass
        else:
            if -(2**31) <= number < 2**31:
                return number
            raise ArgumentError(f"The {what} {number} does not fit 32 bits.", ERR_ARG)
    raise ArgumentError(f"The {what} is a whole number, not {type(value).__name__}.", ERR_ARG)
