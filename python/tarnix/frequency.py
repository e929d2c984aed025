"""Frequency texts and repeater offsets. Frequencies are whole hertz (signed 32-bit)."""

from __future__ import annotations

import ctypes

from . import _library as L

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Optional, Sequence, Tuple, Union
from .vocabulary import data, data_lock

SIMPLEX = 0
MINUS = 1
PLUS = 2
NO_USABLE_OFFSET = 3
NO_USABLE_OFFSET_TYPE1 = -1


def _out(name: str, *args: object) -> int:
    value = ctypes.c_int32(0)
    L.call(name, *args, ctypes.byref(value))
    return value.value


# Each number of places (1 to 6) as its pattern and the hertz below the megahertz that its
# last digit stands for, and the decimal characters that are one byte in every encoding (another
# number of places, another character, or the character 0, is left to the library).
_PLACES = {places: (f"%d%s%0{places}d", 10 ** (6 - places)) for places in range(1, 7)}
_SEPARATORS = frozenset(chr(code) for code in range(1, 128))


def frequency_text(hz: int, places: int = 3, separator: str = ".") -> str:
    """A frequency in megahertz: frequency_text(146520000) is "146.520". The separator is any
    one character the locale's encoding holds; one of several bytes takes the place of the "."
    that the library is given instead, as the tool's --decimal does."""
    # The library's own rule, in Python: a call into the library costs ten times the text.
    try:
        plain = type(hz) is int and type(places) is int and separator in _SEPARATORS
    except TypeError:
        plain = False
    if plain and -2147483649 < hz < 2147483648:
        row = _PLACES.get(places)
        if row is not None:
            pattern, divisor = row
            if hz >= 0:
                return pattern % (hz // 1000000, separator, hz % 1000000 // divisor)
            return "-" + pattern % (-hz // 1000000, separator, -hz % 1000000 // divisor)
    return _library_frequency_text(hz, places, separator)


def _library_frequency_text(hz: int, places: int, separator: str) -> str:
    if not isinstance(separator, str) or len(separator) != 1:
        raise L.ArgumentError("The separator is one character.", L.ERR_ARG)
    numbers = L.int32(hz, "frequency"), L.int32(places, "number of places")
    mark = L.encode(separator, "separator")
    result = L.text("tarnix_frequency_text", *numbers, mark if len(mark) == 1 else b".")
    assert result is not None
    return result if len(mark) == 1 else result.replace(".", separator, 1)


def frequency_from_text(text: str) -> Optional[int]:
    """The hertz of a frequency a user typed ("146.52", "7125 kHz"), or None when the text
    holds no frequency."""
    hz = ctypes.c_int32(0)
    found = L.call("tarnix_frequency_from_text", L.encode(text), ctypes.byref(hz), allowed=(L.ERR_NOT_FOUND,))
    return hz.value if found == L.OK else None


def frequency_in_list(items: Union[str, Sequence[str]], hz: int) -> Optional[int]:
    """The position of the first item (a TAB-separated text or a sequence of texts) that
    reads as hz, or None."""
    joined = items if isinstance(items, str) else "\t".join(items)
    position = ctypes.c_int32(-1)
    found = L.call(
        "tarnix_frequency_in_list",
        L.encode(joined),
        L.int32(hz, "frequency"),
        ctypes.byref(position),
        allowed=(L.ERR_NOT_FOUND,),
    )
    return position.value if found == L.OK else None


def standard_offset(hz: int) -> int:
    """The band's standard repeater offset: 600000 for 146520000."""
    return _out("tarnix_standard_offset", L.int32(hz, "frequency"))


def repeater_shift(hz: int) -> int:
    """SIMPLEX, MINUS or PLUS, as the automatic repeater shift gives it."""
    return _out("tarnix_repeater_shift", L.int32(hz, "frequency"))


def offset_between(rx: int, tx: int, radio_type: int = 0) -> Tuple[int, int]:
    """(offset, direction) between a receive and a transmit frequency."""
    offset, direction = ctypes.c_int32(0), ctypes.c_int32(0)
    numbers = L.int32(radio_type, "radio type"), L.int32(rx, "frequency"), L.int32(tx, "frequency")
    L.call("tarnix_offset_between", *numbers, ctypes.byref(offset), ctypes.byref(direction))
    return offset.value, direction.value


def transmit_frequency(rx: int, offset: int, direction: int) -> int:
    """The transmit frequency; -1 for NO_USABLE_OFFSET or a result out of range."""
    numbers = L.int32(rx, "frequency"), L.int32(offset, "offset"), L.int32(direction, "direction")
    return _out("tarnix_transmit_frequency", *numbers)


def offset_text(offset: int, places: int = 2) -> str:
    """An offset as the grid shows it: "600 kHz", "5.00 MHz" (with the user's decimal
    character)."""
    with data_lock():
        result = L.text("tarnix_offset_text", data(), L.int32(offset, "offset"), L.int32(places, "number of places"))
    assert result is not None
    return result
