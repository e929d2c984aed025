"""Tarnix for Python: the channel-field vocabulary, frequency arithmetic, per-radio settings
and the serial link of libtarnix.

    >>> import tarnix
    >>> tarnix.code("power", "High")
    2
    >>> with tarnix.Serial("/dev/ttyUSB0", 9600, timeout=1) as port:
    ...     port.write(b"at\\r\\n")
    ...     reply = port.read(4)

A program written for the common serial library runs on it as `import tarnix as serial`,
with `tarnix.tools.list_ports` for its port list.
"""

from .constants import (
    CR,
    EIGHTBITS,
    FIVEBITS,
    LF,
    PARITY_EVEN,
    PARITY_MARK,
    PARITY_NAMES,
    PARITY_NONE,
    PARITY_ODD,
    PARITY_SPACE,
    SEVENBITS,
    SIXBITS,
    STOPBITS_ONE,
    STOPBITS_ONE_POINT_FIVE,
    STOPBITS_TWO,
    XOFF,
    XON,
)
from .errors import (
    ArgumentError,
    NoPortOpenError,
    NoSuchPortError,
    PortHeldError,
    PortPermissionError,
    PortNotOpenError,
    SerialException,
    SerialTimeoutException,
    SettingsDamagedError,
    TarnixError,
    WriteTimeoutError,
)

__version__ = "1.1.0"
VERSION = __version__

# The rest is imported at its first use, so that `import tarnix` costs what the errors and
# names above cost: name -> the module that has it.
_LAZY = {
    "MINUS": "frequency",
    "NO_USABLE_OFFSET": "frequency",
    "NO_USABLE_OFFSET_TYPE1": "frequency",
    "PLUS": "frequency",
    "SIMPLEX": "frequency",
    "frequency_from_text": "frequency",
    "frequency_in_list": "frequency",
    "frequency_text": "frequency",
    "offset_between": "frequency",
    "offset_text": "frequency",
    "repeater_shift": "frequency",
    "standard_offset": "frequency",
    "transmit_frequency": "frequency",
    "Finding": "ports",
    "PortInfo": "ports",
    "find_cable": "ports",
    "list_ports": "ports",
    "port_table": "ports",
    "probe": "ports",
    "Serial": "serialport",
    "serial_for_url": "serialport",
    "Settings": "settings",
    "code": "vocabulary",
    "header": "vocabulary",
    "string_list": "vocabulary",
    "text": "vocabulary",
    "value_type": "vocabulary",
    "value_types": "vocabulary",
    "values": "vocabulary",
}


def __getattr__(name: str) -> object:
    module = _LAZY.get(name)
    if module is None:
        if name == "tools":
            from . import tools

            return tools
        raise AttributeError(f"module 'tarnix' has no attribute '{name}'")
    # __import__ itself: importlib would cost its own import.
    value = getattr(__import__(f"{__name__}.{module}", None, None, [name]), name)
    globals()[name] = value  # found directly from now on
    return value


def __dir__() -> list[str]:
    return sorted(set(globals()) | set(_LAZY) | {"tools"})


def library_path() -> str:
    """The file libtarnix was loaded from."""
    from . import _library

    return _library.path()


__all__ = [
    "ArgumentError",
    "CR",
    "EIGHTBITS",
    "FIVEBITS",
    "Finding",
    "LF",
    "MINUS",
    "NO_USABLE_OFFSET",
    "NO_USABLE_OFFSET_TYPE1",
    "NoPortOpenError",
    "NoSuchPortError",
    "PARITY_EVEN",
    "PARITY_MARK",
    "PARITY_NAMES",
    "PARITY_NONE",
    "PARITY_ODD",
    "PARITY_SPACE",
    "PLUS",
    "PortHeldError",
    "PortPermissionError",
    "PortInfo",
    "PortNotOpenError",
    "SEVENBITS",
    "SIMPLEX",
    "SIXBITS",
    "STOPBITS_ONE",
    "STOPBITS_ONE_POINT_FIVE",
    "STOPBITS_TWO",
    "Serial",
    "SerialException",
    "SerialTimeoutException",
    "Settings",
    "SettingsDamagedError",
    "TarnixError",
    "VERSION",
    "WriteTimeoutError",
    "XOFF",
    "XON",
    "code",
    "find_cable",
    "frequency_from_text",
    "frequency_in_list",
    "frequency_text",
    "header",
    "library_path",
    "list_ports",
    "offset_between",
    "offset_text",
    "port_table",
    "probe",
    "repeater_shift",
    "serial_for_url",
    "standard_offset",
    "string_list",
    "text",
    "transmit_frequency",
    "value_type",
    "value_types",
    "values",
    "__version__",
]
