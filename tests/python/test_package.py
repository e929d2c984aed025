"""The package as installed: its version and type marker, and where it found the library."""

from __future__ import annotations

import importlib.metadata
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
