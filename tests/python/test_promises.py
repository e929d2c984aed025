"""What docs/python.md promises of types, conversions and exceptions, each held by a case that
fails when the promise is broken: the exception classes and their bases, the OSError fields,
small positive time-outs, whole numbers, and texts that go back as the bytes they came from."""

from __future__ import annotations

import errno
import os
import sys
import time
from pathlib import Path
from typing import Any, Callable, Tuple

import pytest

import tarnix
from conftest import Peer

# Each class and the bases the documentation gives it.
BASES = [
    (tarnix.SerialException, (OSError,)),
    (tarnix.SerialTimeoutException, (tarnix.SerialException,)),
    (tarnix.PortNotOpenError, (tarnix.SerialException,)),
    (tarnix.TarnixError, (tarnix.SerialException, OSError)),
    (tarnix.PortHeldError, (tarnix.TarnixError,)),
    (tarnix.PortPermissionError, (tarnix.TarnixError, PermissionError)),
    (tarnix.NoSuchPortError, (tarnix.TarnixError, FileNotFoundError)),
    (tarnix.WriteTimeoutError, (tarnix.TarnixError, tarnix.SerialTimeoutException)),
    (tarnix.ArgumentError, (tarnix.TarnixError, ValueError)),
    (tarnix.SettingsDamagedError, (tarnix.TarnixError,)),
    (tarnix.NoPortOpenError, (tarnix.TarnixError, tarnix.PortNotOpenError)),
]


@pytest.mark.parametrize("kind, bases", BASES, ids=[kind.__name__ for kind, _ in BASES])
def test_each_exception_has_its_documented_bases(kind: type, bases: Tuple[type, ...]) -> None:
    for base in bases:
        assert issubclass(kind, base), (kind, base)
    # As the common library's own: the module's names are the same classes.
    assert getattr(tarnix, kind.__name__) is kind and getattr(tarnix.errors, kind.__name__) is kind


def test_an_argument_error_is_caught_as_a_value_error() -> None:
    for refused in (lambda: tarnix.code("bogus", "High"), lambda: tarnix.header(1.5),
                    lambda: tarnix.Serial("not a port"), lambda: tarnix.Settings("a/b")):
        with pytest.raises(ValueError) as caught:
            refused()  # type: ignore[no-untyped-call]
        assert type(caught.value) is tarnix.ArgumentError and isinstance(caught.value, OSError)


@pytest.mark.parametrize(
    "number, strerror",
    [(errno.EACCES, os.strerror(errno.EACCES)), (errno.EBUSY, os.strerror(errno.EBUSY)), (0, None)],
)
def test_the_fields_of_an_error(number: int, strerror: Any) -> None:
    error = tarnix.TarnixError("/dev/ttyUSB0: words", -2, 5, "Com port error", number, "/dev/ttyUSB0")
    assert (str(error), error.message, error.result, error.code, error.caption) == (
        "/dev/ttyUSB0: words", "/dev/ttyUSB0: words", -2, 5, "Com port error")
    # None, not 0, where no system call failed, as OSError has it.
    assert (error.errno, error.strerror, error.filename) == (number or None, strerror, "/dev/ttyUSB0")


def test_a_failure_of_a_settings_file_names_the_file() -> None:
    settings = tarnix.Settings("Folder Radio")
    Path(settings.file).mkdir(parents=True)  # a folder where the file should be
    for write in (lambda: settings.__setitem__("x", "1"), lambda: settings.__setitem__("x", b"\x01"),
                  lambda: settings.__delitem__("x"), lambda: setattr(settings, "remembered_port", 3)):
        with pytest.raises(tarnix.TarnixError) as caught:
            write()
        error = caught.value
        assert (error.errno, error.strerror, error.filename) == (
            errno.EISDIR, os.strerror(errno.EISDIR), settings.file)
    damaged = tarnix.Settings("Damaged Radio")
    Path(damaged.file).parent.mkdir(parents=True)
    Path(damaged.file).write_text("not settings\n")
    with pytest.raises(tarnix.SettingsDamagedError) as caught:
        damaged.check()
    assert caught.value.filename == damaged.file and caught.value.errno is None


# A time-out of 0.4 ms is a time-out, not "do not wait": each read on a quiet line waits it.
QUIET_READS = [
    ("read", lambda port: port.read(1)),
    ("read beyond a block", lambda port: port.read(100_000)),
    ("read_until", lambda port: port.read_until(b";")),
    ("readline", lambda port: port.readline()),
    ("readinto", lambda port: port.readinto(bytearray(1))),
]


@pytest.mark.parametrize("read", [read for _, read in QUIET_READS], ids=[name for name, _ in QUIET_READS])
def test_a_small_positive_read_timeout_waits(listener: Peer, read: Callable[[tarnix.Serial], Any]) -> None:
    reads, timeout = 100, 0.0004
    with tarnix.Serial(listener.device, timeout=timeout) as port:
        start = time.monotonic()
        for _ in range(reads):
            assert read(port) in (b"", 0)
        assert time.monotonic() - start >= reads * timeout


def test_a_small_positive_write_timeout_runs_out(listener: Peer) -> None:
    # A write time-out of 0 returns the count of what fitted; any longer one that runs out raises.
    listener.reading = False
    try:
        with tarnix.Serial(listener.device, write_timeout=0.0004) as port:
            with pytest.raises(tarnix.SerialTimeoutException):
                port.write(bytes(1 << 20))
    finally:
        listener.reading = True


# Whole numbers are ints of 32 bits: a float, a text or a wider number is refused, never
# rounded, parsed or cut. (The other calls' cases are in test_settings_vocabulary.py.)
REFUSED = [
    ("string_list float", lambda: tarnix.string_list("power", [2.0])),
    ("string_list text", lambda: tarnix.string_list("power", ["2"])),
    ("string_list cut to 16 bits", lambda: tarnix.string_list("power", [2**16 + 2])),
    ("frequency_in_list float", lambda: tarnix.frequency_in_list("146.520", 146520000.0)),
    ("repeater_shift text", lambda: tarnix.repeater_shift("146520000")),
    ("repeater_shift wide", lambda: tarnix.repeater_shift(2**32 + 146520000)),
    ("transmit_frequency float", lambda: tarnix.transmit_frequency(146520000, 600000.0, tarnix.PLUS)),
    ("offset_text float", lambda: tarnix.offset_text(600000.5)),
    ("offset_text places", lambda: tarnix.offset_text(600000, 2.0)),
    ("standard_offset float", lambda: tarnix.standard_offset(146520000.0)),
    ("text float code", lambda: tarnix.text("power", 2.0)),
    ("value_type float", lambda: tarnix.value_type(11.0)),
    ("get_binary float size", lambda: tarnix.Settings("Numbers Radio").get_binary("x", size=4.0)),
    ("Serial float byte size", lambda: tarnix.Serial(bytesize=8.0)),
    ("Serial float speed", lambda: tarnix.Serial(baudrate=9600.0)),
    ("separator empty", lambda: tarnix.frequency_text(146520000, 3, "")),
]


@pytest.mark.parametrize("call", [call for _, call in REFUSED], ids=[name for name, _ in REFUSED])
def test_whole_numbers_are_ints_of_32_bits(call: Callable[[], object]) -> None:
    with pytest.raises(tarnix.ArgumentError):
        call()


def test_the_widest_whole_numbers_are_taken() -> None:
    assert (tarnix.frequency_text(2**31 - 1), tarnix.frequency_text(-(2**31), 6)) == ("2147.483", "-2147.483648")
    assert tarnix.offset_text(2**31 - 1, 0) and tarnix.header(2**31 - 1) is None
    assert tarnix.string_list("power", [2, -(2**15), 2**15 - 1, 0]) == ["High", "", "", "Low"]


def test_texts_go_back_as_the_bytes_they_came_from() -> None:
    assert sys.getfilesystemencoding() == "utf-8"  # as in the C locale too
    # Bytes UTF-8 cannot decode come as lone surrogates, and go back as the same bytes.
    name, value = os.fsdecode(b"caf\xff"), os.fsdecode(b"v\xfe")
    settings = tarnix.Settings("Bytes Radio")
    settings[name] = value
    stored = Path(settings.file).read_bytes()
    assert b"caf\xff" in stored and b"v\xfe" in stored
    assert dict(tarnix.Settings("Bytes Radio")) == {name: value} and settings.get_string(name) == value
    # A radio name of such bytes is a folder of those bytes.
    radio = tarnix.Settings(os.fsdecode(b"Radio \xe9"))
    assert os.fsencode(Path(radio.file).parent.name) == b"Radio \xe9"
