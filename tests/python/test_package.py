"""The package as installed: its version and type marker, and where it found the library."""

from __future__ import annotations

import errno
import importlib.metadata
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import tarnix

SOURCE = Path(__file__).resolve().parents[2]


def test_version_and_type_marker() -> None:
    assert importlib.metadata.version("tarnix") == tarnix.__version__
    assert (Path(tarnix.__file__).parent / "py.typed").is_file()


@pytest.mark.skipif("TARNIX_EXPECT_PREFIX" not in os.environ, reason="not installed by the install test")
def test_import_tarnix_loads_no_heavy_module() -> None:
    # The rest of the package, and what it needs, loads at first use of a name.
    code = (
        "import sys; before = set(sys.modules); import tarnix; "
        "print(sorted((set(sys.modules) - before) & "
        "{'typing', 'dataclasses', 'pathlib', 'subprocess', 'ctypes.util', 'tarnix.serialport'}))"
    )
    loaded = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True).stdout
    assert loaded.strip() == "[]"


def test_the_library_comes_from_the_install_prefix() -> None:
    assert "TARNIX_LIBRARY" not in os.environ
    prefix = Path(os.environ["TARNIX_EXPECT_PREFIX"]).resolve()
    assert prefix in Path(tarnix.library_path()).resolve().parents


def run_python(code: str, **environment: str) -> subprocess.CompletedProcess:
    env = dict(os.environ, **environment)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)


def test_tarnix_library_names_the_file() -> None:
    found = run_python("import tarnix; print(tarnix.library_path())", TARNIX_LIBRARY=tarnix.library_path())
    assert found.stdout.strip() == tarnix.library_path()
    missing = run_python(
        "import tarnix\ntry:\n    tarnix.code('power', 'High')\nexcept tarnix.TarnixError as e:\n    print(e)",
        TARNIX_LIBRARY="/nonexistent/libtarnix.so.1",
    )
    # The package imports without the library; the first call says what is missing.
    assert missing.returncode == 0
    assert "libtarnix was not found" in missing.stdout and "/nonexistent/libtarnix.so.1" in missing.stdout


def test_a_library_that_is_not_libtarnix_is_refused() -> None:
    libc = "libc.so.6"  # loads, but has none of the calls
    refused = run_python(
        "import tarnix\ntry:\n    tarnix.code('power', 'High')\nexcept tarnix.TarnixError as e:\n    print(e)",
        TARNIX_LIBRARY=libc,
    )
    assert refused.returncode == 0, refused.stderr
    assert "libtarnix was not found" in refused.stdout and "libc.so.6: not libtarnix" in refused.stdout


def test_every_document_of_the_tool_parses_and_has_a_schema() -> None:
    """The installed tool's --help under --json, for the tool and every command it lists,
    and its other kinds of document: each one JSON document with the schema version."""
    tool = str(Path(sys.prefix) / "bin" / "tarnix")

    def document(*words: str) -> dict:
        ran = subprocess.run([tool, *words], capture_output=True, text=True, timeout=60)
        parsed = json.loads(ran.stdout)
        assert parsed["schema"] == 1, ran.stdout
        return parsed

    overview = document("--help", "--json")
    names = [command["name"] for command in overview["commands"]]
    assert {"list", "settings", "ports", "probe"} <= set(names)
    assert set(overview["exit_codes"]) == {"0", "1", "2"}
    for name in names:
        helped = document(name, "--json", "--help")
        assert helped["command"] == name and helped["usage"].startswith(f"tarnix {name}"), helped
        assert helped["summary"] and isinstance(helped["help"], str)
    assert document("--version", "--json")["library"] == tarnix.__version__
    probed = document("--json", "probe", "/nonexistent/tty")
    assert (probed["outcome"], probed["open_error"], probed["open_errno"]) == (1, 2, errno.ENOENT)
    assert probed["open_strerror"] == os.strerror(errno.ENOENT)
    missing = document("--json", "code", "power", "Nothing")
    assert (missing["exit"], missing["command"], missing["errno"]) == (1, "code", None)
    # A failure of the system: the Windows code and the errno beside it.
    Path(tarnix.Settings("Folder Radio").file).mkdir(parents=True)
    failed = document("--json", "settings", "set", "Folder Radio", "x", "1")
    assert (failed["exit"], failed["code"], failed["errno"]) == (1, 5, errno.EISDIR)
    assert failed["strerror"] == os.strerror(errno.EISDIR) and "Is a directory" in failed["error"]
