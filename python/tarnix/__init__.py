"""Tarnix for Python: the channel-field vocabulary, frequency arithmetic, per-radio settings
and the serial link of libtarnix.

    >>> import tarnix
    >>> tarnix.code("power", "High")
    2
    >>> with tarnix.Serial("/dev/ttyUSB0", 9600, timeout=1) as port:
    ...     port.write(b"at\\r\\n")
    ...     reply = port.read(4)
"""

from .errors import (
    ArgumentError,
    NoSuchPortError,
    PortHeldError,
    PortPermissionError,
    SettingsDamagedError,
    TarnixError,
    WriteTimeoutError,
)
from .frequency import (
    MINUS,
    NO_USABLE_OFFSET,
    NO_USABLE_OFFSET_TYPE1,
    PLUS,
    SIMPLEX,
    frequency_from_text,
    frequency_in_list,
    frequency_text,
    offset_between,
    offset_text,
    repeater_shift,
    standard_offset,
    transmit_frequency,
)
from .ports import Finding, PortInfo, find_cable, list_ports, port_table, probe
from .serialport import Serial
from .settings import Settings
from .vocabulary import code, header, string_list, text, value_type, value_types, values

__version__ = "1.0.0"


def library_path() -> str:
    """The file libtarnix was loaded from."""
    from . import _library

    return _library.path()


__all__ = [
    "ArgumentError",
    "Finding",
    "MINUS",
    "NO_USABLE_OFFSET",
    "NO_USABLE_OFFSET_TYPE1",
    "NoSuchPortError",
    "PLUS",
    "PortHeldError",
    "PortPermissionError",
    "PortInfo",
    "SIMPLEX",
    "Serial",
    "Settings",
    "SettingsDamagedError",
    "TarnixError",
    "WriteTimeoutError",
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
    "standard_offset",
    "string_list",
    "text",
    "transmit_frequency",
    "value_type",
    "value_types",
    "values",
    "__version__",
]
