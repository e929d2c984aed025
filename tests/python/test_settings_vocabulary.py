"""Settings as a mapping of typed values, the vocabulary and frequency texts."""

from __future__ import annotations

import errno
import os
import time
from pathlib import Path

import pytest

import tarnix


def test_settings_keep_each_type() -> None:
    settings = tarnix.Settings("Demo Radio")
    assert len(settings) == 0 and "LastFile" not in settings
    settings["LastFile"] = "a.dat"
    settings["Squelch"] = 3
    settings["Negative"] = -1
    settings["Window"] = b"\x01\x02\xff"
    settings["Latin"] = "caf\xe9"
    again = tarnix.Settings("Demo Radio")
    assert dict(again) == {
        "LastFile": "a.dat",
        "Squelch": 3,
        "Negative": 0xFFFFFFFF,
        "Window": b"\x01\x02\xff",
        "Latin": "caf\xe9",
    }
    assert again.raw("Squelch") == (tarnix.settings.DWORD, b"\x03\x00\x00\x00")
    assert Path(again.file).is_file()

    del again["Window"]
    assert "Window" not in settings
    with pytest.raises(KeyError):
        del again["Window"]
    with pytest.raises(KeyError):
        settings["Absent"]


def test_typed_getters_read_as_the_windows_library() -> None:
    settings = tarnix.Settings("Demo Radio")
    settings["Short"] = b"\x05\x01"
    assert settings.get_dword("Short") == 0x0105
    assert settings.get_dword("Absent", 7) == 7
    assert settings.get_string("Absent") is None
    settings["Name"] = "x" * 300
    assert settings.get_string("Name") is None  # longer than 255 bytes
    assert settings.get_binary("Short") == b"\x05\x01"
    settings.remembered_port = 4
    assert settings.remembered_port == 4 and settings["comport"] == 4


def test_settings_errors() -> None:
    for name in ("", "..", "a/b"):
        with pytest.raises(tarnix.ArgumentError):
            tarnix.Settings(name)
    settings = tarnix.Settings("Demo Radio")
    with pytest.raises(tarnix.ArgumentError):
        settings["Block"] = b""
    with pytest.raises(tarnix.ArgumentError):
        settings["Big"] = 2**32
    with pytest.raises(tarnix.ArgumentError):
        settings["Float"] = 1.5  # type: ignore[assignment]
    Path(settings.file).parent.mkdir(parents=True, exist_ok=True)
    Path(settings.file).write_text("not settings\n")
    with pytest.raises(tarnix.SettingsDamagedError) as caught:
        settings.check()
    assert settings.file in str(caught.value)
    assert dict(settings) == {}  # a damaged file reads as empty


@pytest.mark.parametrize(
    "kind, text, code",
    [("power", "High", 2), ("POWER", "Low", 0), (11, "High", 2), ("tone-mode", "Tone", 1)],
)
def test_codes_and_texts(kind: object, text: str, code: int) -> None:
    assert tarnix.code(kind, text) == code  # type: ignore[arg-type]
    assert tarnix.text(kind, code) == text  # type: ignore[arg-type]


def test_vocabulary_lookups_that_find_nothing() -> None:
    assert tarnix.code("power", "high") is None  # letter case counts
    assert tarnix.text("power", 99) is None
    assert tarnix.header(15) == "Tx\nPower"
    assert tarnix.header(57) is None
    assert tarnix.value_types()["power"] == 11
    assert tarnix.values("power")[2] == "High"
    assert tarnix.string_list("power", [0, 99, 2]) == ["Low", "", "High"]
    with pytest.raises(tarnix.ArgumentError, match="bogus"):
        tarnix.code("bogus", "High")


def test_frequencies_and_offsets() -> None:
    assert tarnix.frequency_text(146520000) == "146.520"
    assert tarnix.frequency_text(146520000, places=5, separator=",") == "146,52000"
    assert tarnix.frequency_from_text("146.52") == 146520000
    assert tarnix.frequency_from_text("7125 kHz") == 7125000
    assert tarnix.frequency_from_text("no digits") is None
    assert tarnix.frequency_in_list(["145.500", "146.520"], 146520000) == 1
    assert tarnix.frequency_in_list("145.500", 146520000) is None
    assert tarnix.standard_offset(146520000) == 600000
    assert tarnix.offset_between(146520000, 145920000) == (600000, tarnix.MINUS)
    assert tarnix.transmit_frequency(146520000, 600000, tarnix.PLUS) == 147120000
    assert tarnix.offset_text(600000) == "600 kHz"
    with pytest.raises(tarnix.ArgumentError):
        tarnix.frequency_text(1, separator="..")


@pytest.mark.parametrize(
    "call",
    [
        lambda: tarnix.header(2**32 + 15),  # would wrap to column 15
        lambda: tarnix.header(15.9),  # type: ignore[arg-type]
        lambda: tarnix.header("15"),  # type: ignore[arg-type]
        lambda: tarnix.header(True),  # type: ignore[arg-type]
        lambda: tarnix.header(None),  # type: ignore[arg-type]
        lambda: tarnix.text("power", 2**32 + 1),
        lambda: tarnix.text("power", "1"),  # type: ignore[arg-type]
        lambda: tarnix.frequency_text(2**32 + 146520000),
        lambda: tarnix.frequency_text("146"),  # type: ignore[arg-type]
        lambda: tarnix.frequency_text(146520000, places=2**32 + 3),
        lambda: tarnix.standard_offset(-(2**31) - 1),
        lambda: tarnix.offset_between(146520000, 2**32 + 145920000),
    ],
)
def test_numbers_the_library_cannot_take_are_refused(call: object) -> None:
    with pytest.raises(tarnix.ArgumentError):
        call()  # type: ignore[operator]


def test_a_remembered_port_must_fit_32_bits() -> None:
    settings = tarnix.Settings("Demo Radio")
    for port in (2**32 + 3, "3", 3.0):
        with pytest.raises(tarnix.ArgumentError):
            settings.remembered_port = port  # type: ignore[assignment]
    assert settings.remembered_port == 0


def test_settings_mapping_semantics() -> None:
    settings = tarnix.Settings("Mapping Radio")
    settings.update({"a": 1, "b": "two", "c": b"\x03"})
    for name in settings:  # the names are read once: deleting meanwhile is safe
        del settings[name]
    assert len(settings) == 0 and list(settings) == []
    assert settings.get("a") is None and settings.get("a", 5) == 5
    assert 5 not in settings  # type: ignore[operator]
    with pytest.raises(KeyError):
        settings.pop("a")
    assert settings.setdefault("d", 4) == 4 and settings["d"] == 4


def test_a_settings_write_that_fails_is_no_port_error() -> None:
    settings = tarnix.Settings("Folder Radio")
    Path(settings.file).mkdir(parents=True)  # a folder where the file should be
    writes = [
        lambda: settings.__setitem__("x", 1),
        lambda: settings.__delitem__("x"),
        lambda: setattr(settings, "remembered_port", 3),
    ]
    for write in writes:
        with pytest.raises(tarnix.TarnixError, match="could not be written: Is a directory") as caught:
            write()
        assert type(caught.value) is tarnix.TarnixError and caught.value.code == 5
        assert (caught.value.errno, caught.value.filename) == (errno.EISDIR, settings.file)
    with pytest.raises(tarnix.TarnixError) as caught:
        settings.check()
    assert type(caught.value) is tarnix.TarnixError and caught.value.filename == settings.file


def test_a_listing_gives_way_to_every_change() -> None:
    settings, other = tarnix.Settings("TX-2011"), tarnix.Settings("tx-2011")
    settings["a"], settings["B"], settings["name \x01\xe9"] = "1", 2, b"\x00"
    assert dict(settings) == {"a": "1", "B": 2, "name \x01\xe9": b"\x00"}
    other["a"] = "changed"  # another object of this process
    assert settings["a"] == "changed" and dict(settings)["a"] == "changed"
    list(settings)
    path = settings.file
    with open(path + ".new", "w") as out:  # another program replaces the file
        out.write('"a" = "outside"\n"A" = "shadowed"\n')
    os.replace(path + ".new", path)
    time.sleep(0.01)  # another program's change shows once the listing is a millisecond old
    assert settings["a"] == "outside" and dict(settings) == {"a": "outside"}
