"""The tool and the package in the locales of their users: both speak the locale's encoding,
so that they find the same settings folder and value for every name, and names ignore the
case of every letter that has one."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import List

import pytest

TOOL = Path(sys.prefix) / "bin" / "tarnix"

# (locale, its Python codec, a radio name, the same name in other letter case, another radio
# whose name differs in one letter, a value, a frequency text with the user's separator)
LOCALES = [
    ("de_DE.UTF-8", "utf-8", "Funkgerät", "FUNKGERÄT", "Funkgerat", "Grüße.dat", "146,520"),
    ("tr_TR.UTF-8", "utf-8", "IŞIK-2", "işik-2", "ışık-2", "Şifre.dat", "146,520"),
    ("ps_AF.UTF-8", "utf-8", "Ραδιόφωνο", "ΡΑΔΙΌΦΩΝΟ", "Ραδιοφωνο", "راډیو.dat", "146.520"),
    ("ja_JP.SJIS", "shift_jis", "無線機ガ-РАДИО", "無線機ガ-радио", "無線機ヌ-радио", "ファイル.dat", "146.520"),
]


def environment(name: str) -> dict:
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("PYTHONUTF8", "LANGUAGE")}
    env["LC_ALL"] = env["LANG"] = name
    return env


def tool_output(locale: str, codec: str, *words: str) -> bytes:
    done = subprocess.run([str(TOOL)] + [w.encode(codec) for w in words], env=environment(locale),
                          capture_output=True, timeout=60)
    assert done.returncode in (0, 1), done.stderr
    return done.stdout


def tool(locale: str, codec: str, *words: str) -> str:
    return tool_output(locale, codec, *words).decode(codec)


def python(locale: str, code: str) -> str:
    # The program on standard input, which Python reads as UTF-8 in every locale.
    done = subprocess.run([sys.executable, "-"], input=("import tarnix\n" + code).encode(), env=environment(locale),
                          capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    return done.stdout.decode(errors="surrogateescape")


def folders(config: Path) -> List[bytes]:
    return sorted(os.fsencode(p.name) for p in (config / "tarnix" / "Varnok").iterdir())


@pytest.mark.parametrize("locale,codec,radio,other_case,other_radio,value,text", LOCALES)
def test_tool_and_package_agree_on_folders_and_values(
    tmp_path: Path, locale: str, codec: str, radio: str, other_case: str, other_radio: str, value: str, text: str
) -> None:
    assert python(locale, "import sys; print(sys.getfilesystemencoding())").strip().replace("-", "_") == codec.replace(
        "-", "_")
    tool(locale, codec, "settings", "set", radio, "LastFile", value)
    tool(locale, codec, "port", radio, "3")
    # The package finds what the tool wrote, in the other letter case, and the tool what the
    # package wrote.
    found = python(locale, f"s = tarnix.Settings({other_case!r})\n"
                           f"print(ascii((s['lastfile'], s.remembered_port)))\n"
                           f"s['Zweite'] = {value!r}")
    assert found.strip() == ascii((value, 3))
    assert tool(locale, codec, "settings", "get", radio.upper(), "ZWEITE") == value + "\n"
    assert tool(locale, codec, "port", other_case) == "3\n"
    # JSON is UTF-8 whatever the locale's encoding.
    document = json.loads(tool_output(locale, codec, "settings", "get", "--json", radio, "lastfile"))
    assert (document["radio"], document["value"]) == (radio, value)
    # A name that differs in a letter is another radio, for both.
    assert tool(locale, codec, "port", other_radio) == ""
    assert python(locale, f"print(tarnix.Settings({other_radio!r}).remembered_port)").strip() == "0"
    # One folder of the radio, in the tool's spelling, and one of the other radio (the port's
    # reader makes its key).
    assert folders(tmp_path / "config") == sorted([radio.encode(codec), other_radio.encode(codec)])

    # The user's separator, where it is one byte; "." where it is more.
    assert tool(locale, codec, "freq-text", "146520000", "3") == text + "\n"
    offset = python(locale, "print(ascii(tarnix.offset_text(1600000, 2)))").strip()
    assert offset == ascii("1" + text[3] + "60 MHz")
    assert tool(locale, codec, "freq", text) == "146520000\n"


@pytest.mark.parametrize("separator", ["٫", "·", ","])
def test_any_one_character_separates_the_decimals(separator: str) -> None:
    locale = "ps_AF.UTF-8"
    text = tool(locale, "utf-8", "freq-text", "146520000", "3", "--decimal", separator)
    assert text == f"146{separator}520\n"
    assert python(locale, f"print(tarnix.frequency_text(146520000, 3, {separator!r}))") == text
    refused = subprocess.run([str(TOOL), "freq-text", "146520000", "--decimal", "ab"], env=environment(locale),
                             capture_output=True, timeout=60)
    assert refused.returncode == 2 and b"2 characters" in refused.stderr


def test_folders_of_the_latin1_spelling_are_still_found(tmp_path: Path) -> None:
    # What earlier versions of the package wrote: the name and the value names in latin-1.
    legacy = tmp_path / "config" / "tarnix" / "Varnok"
    legacy.mkdir(parents=True)
    folder = legacy / os.fsdecode("Funkger\xe4t".encode("latin-1"))
    folder.mkdir()
    (folder / "Settings.reg").write_bytes('"Größe" = dword:7\n"LastFile" = "a.dat"\n'.encode("latin-1"))
    locale = "de_DE.UTF-8"
    assert tool(locale, "utf-8", "settings", "get", "FUNKGERÄT", "GRÖSSE") == ""
    assert tool(locale, "utf-8", "settings", "get", "FUNKGERÄT", "größe") == "7\n"
    assert python(locale, "s = tarnix.Settings('Funkgerät')\nprint(s['Größe'], s['lastfile'])\n"
                          "s['Größe'] = 8\ns['Neu'] = 'x'").strip() == "7 a.dat"
    tool(locale, "utf-8", "settings", "set", "funkgerät", "Other", "y")
    # The next writes went into the same folder and value: nothing second, nothing lost.
    assert folders(tmp_path / "config") == ["Funkger\xe4t".encode("latin-1")]
    assert python(locale, "print(sorted(tarnix.Settings('FUNKGERÄT').items()))").strip() == str(
        sorted({"Gr\udcf6\udcdfe": 8, "LastFile": "a.dat", "Neu": "x", "Other": "y"}.items()))


def test_names_the_locale_cannot_hold_are_refused_by_name(tmp_path: Path) -> None:
    refused = python("ja_JP.SJIS", "try:\n tarnix.Settings('Funkgerät')\nexcept tarnix.ArgumentError as e:\n print(ascii(str(e)))")
    assert "shift_jis" in refused
