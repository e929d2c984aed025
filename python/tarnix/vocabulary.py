"""The channel-field vocabulary: codes and display texts of the value types, and the
headings of the channel grid's columns."""

from __future__ import annotations

import ctypes
import threading
from typing import Dict, Iterable, List, Optional, Union

from . import _library as L

ValueType = Union[str, int]

_data_lock = threading.Lock()
_data: Optional[ctypes.c_void_p] = None


def data() -> ctypes.c_void_p:
    """The library's Data object this package shares; callers hold data_lock() around its use."""
    global _data
    if _data is None:
        handle = ctypes.c_void_p()
        L.call("tarnix_data_new", ctypes.byref(handle))
        _data = handle
    return _data


def data_lock() -> threading.Lock:
    return _data_lock


def value_type(kind: ValueType) -> int:
    """The number of a value type given by the tool's name ("power", "tone-mode") or number."""
    number = ctypes.c_int32(0)
    name = str(kind) if isinstance(kind, int) and not isinstance(kind, bool) else kind
    L.call("tarnix_value_type_from_name", L.encode(name, "value type"), ctypes.byref(number))
    return number.value


def value_types() -> Dict[str, int]:
    """Every value type by its name, in the library's order."""
    types: Dict[str, int] = {}
    index = 0
    while True:
        number = ctypes.c_int32(0)
        if L.call("tarnix_value_type_at", index, ctypes.byref(number), allowed=(L.ERR_NOT_FOUND,)) != L.OK:
            return types
        name = L.text("tarnix_value_type_name", number.value)
        assert name is not None
        types[name] = number.value
        index += 1


def values(kind: ValueType) -> Dict[int, str]:
    """The rows of a value type's table in their order: code to text."""
    number = value_type(kind)
    count = ctypes.c_size_t(0)
    L.call("tarnix_value_count", number, ctypes.byref(count))
    rows: Dict[int, str] = {}
    for index in range(count.value):
        code = ctypes.c_int32(0)
        row = L.text("tarnix_value_at", number, index, ctypes.byref(code))
        assert row is not None
        rows[code.value] = row
    return rows


def code(kind: ValueType, text: str) -> Optional[int]:
    """The code of a display text (letter case and blanks count), or None when the table has
    no such text."""
    number = value_type(kind)
    result = ctypes.c_int32(-1)
    with _data_lock:
        found = L.call("tarnix_code", data(), number, L.encode(text), ctypes.byref(result), allowed=(L.ERR_NOT_FOUND,))
    return result.value if found == L.OK else None


def text(kind: ValueType, code: int) -> Optional[str]:
    """The display text of a code, or None when the table has no such code."""
    number = value_type(kind)
    with _data_lock:
        return L.text("tarnix_text", data(), number, L.int32(code, "code"), allowed=(L.ERR_NOT_FOUND,))


def string_list(kind: ValueType, codes: Iterable[int]) -> List[str]:
    """The texts of the codes as a drop-down list is filled (a code without a text gives an
    empty item; items are only separated once the list is not empty)."""
    number = value_type(kind)
    items = [int(c) for c in codes]
    array = (ctypes.c_int16 * max(len(items), 1))(*[((c + 0x8000) & 0xFFFF) - 0x8000 for c in items])
    with _data_lock:
        joined = L.text("tarnix_string_list", data(), number, array, len(items))
    assert joined is not None
    return joined.split("\t") if joined else []


def header(column: int) -> Optional[str]:
    """The two-line heading of a channel-grid column (1 to 56), or None for a column
    without one."""
    return L.text("tarnix_header", L.int32(column, "column"), allowed=(L.ERR_NOT_FOUND,))
