"""Settings as a mapping of typed values, the vocabulary and frequency texts."""

from __future__ import annotations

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
