"""The channel-field vocabulary: codes and display texts of the value types, and the
headings of the channel grid's columns."""

from __future__ import annotations

import _thread
import ctypes

from . import _library as L

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Dict, Iterable, List, Optional, Tuple, Union

    ValueType = Union[str, int]

_data_lock = _thread.allocate_lock()
_data: Optional[ctypes.c_void_p] = None

# The tables do not change while the library is loaded: each is read once, through the
# library's own lookups, into a pair of dicts (text to code, code to text), kept by the
# value type's name as the caller spelt it, so that a lookup costs two dict lookups, and by
# its number. Only names are keys of the first: True and 1.0 are equal to 1 as keys, but
# they are no value type.
# Keyed by the names of the value types only; a number finds nothing here.
_codes: Dict[ValueType, Dict[str, int]] = {}
_texts: Dict[ValueType, Dict[int, str]] = {}
_tables_by_number: Dict[int, Tuple[Dict[str, int], Dict[int, str]]] = {}


def data() -> ctypes.c_void_p:
    """The library's Data object this package shares; callers hold data_lock() around its use."""
    global _data
    if _data is None:
        handle = ctypes.c_void_p()
        L.call("tarnix_data_new", ctypes.byref(handle))
        _data = handle
    return _data


def data_lock() -> _thread.LockType:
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


def _rows(number: int) -> Dict[int, str]:
    count = ctypes.c_size_t(0)
    L.call("tarnix_value_count", number, ctypes.byref(count))
    rows: Dict[int, str] = {}
    for index in range(count.value):
        code = ctypes.c_int32(0)
        row = L.text("tarnix_value_at", number, index, ctypes.byref(code))
        assert row is not None
        rows[code.value] = row
    return rows


def values(kind: ValueType) -> Dict[int, str]:
    """The rows of a value type's table in their order: code to text."""
    return _rows(value_type(kind))


def _library_code(number: int, text: str) -> Optional[int]:
    result = ctypes.c_int32(-1)
    with _data_lock:
        found = L.call("tarnix_code", data(), number, L.encode(text), ctypes.byref(result), allowed=(L.ERR_NOT_FOUND,))
    return result.value if found == L.OK else None


def _library_text(number: int, code: int) -> Optional[str]:
    with _data_lock:
        return L.text("tarnix_text", data(), number, L.int32(code, "code"), allowed=(L.ERR_NOT_FOUND,))


def _tables(kind: ValueType) -> Tuple[int, Dict[str, int], Dict[int, str]]:
    """The value type's number and its two dicts, read from the library the first time."""
    if type(kind) is int and kind in _tables_by_number:
        return kind, *_tables_by_number[kind]
    number = value_type(kind)
    tables = _tables_by_number.get(number)
    if tables is None:
        rows = _rows(number)
        texts = {code: text for code, text in rows.items() if _library_text(number, code) == text}
        codes: Dict[str, int] = {}
        for text in rows.values():
            found = _library_code(number, text)
            if found is not None:
                codes.setdefault(text, found)
        tables = _tables_by_number[number] = codes, texts
    if type(kind) is str:
        _codes[kind], _texts[kind] = tables
    return number, tables[0], tables[1]


def code(kind: ValueType, text: str) -> Optional[int]:
    """The code of a display text (letter case and blanks count), or None when the table has
    no such text."""
    try:
        return _codes[kind][text]
    except (KeyError, TypeError):
        pass
    number, codes, _ = _tables(kind)
    if type(text) is str and text in codes:
        return codes[text]
    return _library_code(number, text)


def text(kind: ValueType, code: int) -> Optional[str]:
    """The display text of a code, or None when the table has no such code."""
    if type(code) is int:
        try:
            return _texts[kind][code]
        except (KeyError, TypeError):
            pass
    number, _, texts = _tables(kind)
    if type(code) is int and code in texts:
        return texts[code]
    return _library_text(number, code)


def string_list(kind: ValueType, codes: Iterable[int]) -> List[str]:
    """The texts of the codes as a drop-down list is filled (a code without a text gives an
    empty item; items are only separated once the list is not empty). The codes are whole
    numbers of 16 bits, as the lists hold them: a float or a text is refused, never rounded or
    parsed, and a wider code is never cut to another one."""
    number = value_type(kind)
    items = [_code16(c) for c in codes]
    array = (ctypes.c_int16 * max(len(items), 1))(*items)
    with _data_lock:
        joined = L.text("tarnix_string_list", data(), number, array, len(items))
    assert joined is not None
    return joined.split("\t") if joined else []


def _code16(value: object) -> int:
    number = L.int32(value, "code")
    if not -(2**15) <= number < 2**15:
        raise L.ArgumentError(f"The code {number} of a list does not fit 16 bits.", L.ERR_ARG)
    return number


def header(column: int) -> Optional[str]:
    """The two-line heading of a channel-grid column (1 to 56), or None for a column
    without one."""
    return L.text("tarnix_header", L.int32(column, "column"), allowed=(L.ERR_NOT_FOUND,))
