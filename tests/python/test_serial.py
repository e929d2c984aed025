"""tarnix.Serial on real ptys: an echo under each kind of time-out, the queues and lines, a
port another program holds, and the errors."""

from __future__ import annotations

import errno
import json
import os
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

import tarnix
from conftest import Peer, wait_for


def test_echo_returns_as_soon_as_the_count_has_come(echo: Peer) -> None:
    with tarnix.Serial(echo.device, 115200, timeout=5) as port:
        assert port.is_open
        assert port.write(b"hello, radio") == 12
        start = time.monotonic()
        assert port.read(12) == b"hello, radio"
        # Well inside the 5 s time-out: the read did not wait it out.
        assert time.monotonic() - start < 2.5
    assert not port.is_open


def test_a_read_that_times_out_gives_what_came(echo: Peer) -> None:
    with tarnix.Serial(echo.device, timeout=0.3) as port:
        port.write(b"abc")
        start = time.monotonic()
        assert port.read(10) == b"abc"
        elapsed = time.monotonic() - start
        assert 0.25 <= elapsed < 3
        start = time.monotonic()
        assert port.read(1) == b""
        assert time.monotonic() - start >= 0.25


def test_timeout_zero_returns_at_once_and_none_waits_for_the_count(listener: Peer) -> None:
    with tarnix.Serial(listener.device, timeout=0) as port:
        start = time.monotonic()
        assert port.read(4) == b""
        assert time.monotonic() - start < 0.2
        listener.send(b"xy")
        assert wait_for(lambda: port.in_waiting == 2)
        assert port.read(4) == b"xy"

        port.timeout = None
        threading.Timer(0.3, listener.send, args=(b"late",)).start()
        start = time.monotonic()
        assert port.read(4) == b"late"
        assert time.monotonic() - start >= 0.25


def test_read_until_stops_at_the_terminator(echo: Peer) -> None:
    with tarnix.Serial(echo.device, timeout=2) as port:
        port.write(b"FA14.520;\nrest")
        assert port.read_until(b";") == b"FA14.520;"
        assert port.readline() == b"\n"
        assert port.read(4) == b"rest"
    # An endless time-out holds for the whole line too.
    with tarnix.Serial(echo.device, timeout=float("inf")) as port:
        port.write(b"ID;")
        assert port.read_until(b";") == b"ID;"


def test_a_write_that_finds_no_room_times_out(listener: Peer) -> None:
    listener.reading = False
    with tarnix.Serial(listener.device, write_timeout=0.3) as port:
        start = time.monotonic()
        with pytest.raises(tarnix.WriteTimeoutError) as caught:
            port.write(bytes(1 << 20))
        assert time.monotonic() - start >= 0.25
        assert caught.value.code == 1460
        assert "timeout" in str(caught.value).lower()
    listener.reading = True


def test_queues_flush_break_and_lines(listener: Peer) -> None:
    with tarnix.Serial(listener.device, 19200, timeout=1) as port:
        listener.send(b"12345")
        assert wait_for(lambda: port.in_waiting == 5)
        port.reset_output_buffer()
        assert port.in_waiting == 5
        port.reset_input_buffer()
        assert port.in_waiting == 0
        port.write(b"out")
        port.flush()
        assert port.out_waiting == 0
        assert wait_for(lambda: listener.got() == b"out")
        port.send_break(0.05)
        # A pty has no modem lines: switching them is no failure, reading them is.
        port.dtr = False
        port.rts = False
        assert (port.dtr, port.rts) == (False, False)
        with pytest.raises(tarnix.TarnixError):
            port.cts


def test_line_settings_reopen_an_open_port(echo: Peer) -> None:
    with tarnix.Serial(echo.device, 9600, bytesize=7, parity="E", stopbits=2, timeout=1) as port:
        port.baudrate = 57600
        assert port.is_open and port.baudrate == 57600
        port.write(b"ok")
        assert port.read(2) == b"ok"


HOLDER = """
import sys, tarnix
port = tarnix.Serial(sys.argv[1])
print("held", flush=True)
sys.stdin.readline()
"""


def test_a_port_another_program_holds(echo: Peer) -> None:
    holder = subprocess.Popen(
        [sys.executable, "-c", HOLDER, echo.device], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True
    )
    try:
        assert holder.stdout is not None and holder.stdout.readline() == "held\n"
        with pytest.raises(tarnix.PortHeldError) as caught:
            tarnix.Serial(echo.device)
        assert str(caught.value) == f"{echo.device}: Device or resource busy"
        assert caught.value.code == 5
        assert caught.value.caption == "Com port error"
        assert caught.value.errno == errno.EBUSY and caught.value.filename == echo.device
        assert not isinstance(caught.value, PermissionError)
    finally:
        holder.communicate("\n", timeout=30)
    with tarnix.Serial(echo.device, timeout=1) as port:
        port.write(b"free")
        assert port.read(4) == b"free"


def test_the_same_port_twice_in_one_program(echo: Peer) -> None:
    with tarnix.Serial(echo.device):
        with pytest.raises(tarnix.PortHeldError):
            tarnix.Serial(echo.device)


def test_ports_by_number_and_by_path(echo: Peer, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setenv("TARNIX_PORTS", f"7={echo.device}")
    for name in (7, "COM7", "com7", echo.device):
        with tarnix.Serial(name, timeout=1) as port:
            assert port.number == 7
            port.write(b"n")
            assert port.read(1) == b"n"


def test_no_such_port() -> None:
    with pytest.raises(tarnix.NoSuchPortError) as caught:
        tarnix.Serial("/dev/tarnix-no-such-tty")
    assert str(caught.value) == "/dev/tarnix-no-such-tty: No such file or directory"
    with pytest.raises(tarnix.NoSuchPortError):
        tarnix.Serial(9)
    # Not a terminal at all.
    with pytest.raises(tarnix.TarnixError):
        tarnix.Serial(os.devnull)


def test_errors_are_os_errors_chosen_by_errno(tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    """Each failure's class, errno, strerror and filename, for a device named by its path."""
    folder = str(tmp_path)
    cases = [
        ("/dev/tarnix-no-such-tty", tarnix.NoSuchPortError, FileNotFoundError, errno.ENOENT, "No such file or directory"),
        (folder, tarnix.TarnixError, OSError, errno.EISDIR, "Is a directory"),
        (os.devnull, tarnix.TarnixError, OSError, errno.ENOTTY, "Inappropriate ioctl for device"),
    ]
    for device, kind, builtin, number, words in cases:
        with pytest.raises(kind) as caught:
            tarnix.Serial(device)
        error = caught.value
        assert isinstance(error, builtin) and isinstance(error, OSError), device
        assert (error.errno, error.strerror, error.filename) == (number, os.strerror(number), device)
        assert str(error).startswith(f"{device}: {words}"), str(error)
    # A port by number keeps the Windows library's text, and names its device.
    monkeypatch.setenv("TARNIX_PORTS", f"4={folder}")
    with pytest.raises(tarnix.TarnixError) as caught:
        tarnix.Serial(4)
    assert str(caught.value).startswith("COM4:  Unknown error #-50.")
    assert (caught.value.errno, caught.value.code, caught.value.filename) == (errno.EISDIR, 50, folder)
    # Failures that are no system call's carry no errno.
    with pytest.raises(tarnix.ArgumentError) as argument:
        tarnix.Serial("not a port")
    assert argument.value.errno is None and argument.value.strerror is None


NO_PERMISSION = """
import errno, json, sys, tarnix
device = sys.argv[1]
found = {}
try:
    tarnix.Serial(device)
except tarnix.TarnixError as error:
    found["open"] = [type(error).__name__, isinstance(error, PermissionError), error.errno, error.filename, str(error)]
try:
    tarnix.Serial(1)
except tarnix.TarnixError as error:
    found["by number"] = [type(error).__name__, error.errno, error.filename, str(error)]
finding = tarnix.probe(device)
found["probe"] = [finding.outcome, finding.open_error, finding.open_errno]
print(json.dumps(found))
"""


def test_a_port_the_user_may_not_open(echo: Peer) -> None:
    """A pty of mode 600 that is another user's: root makes it daemon's and opens it as
    nobody in a child; a user who is not root takes the permission from a pty of its own."""
    device = os.path.realpath(echo.device)
    child: dict = {}
    if os.geteuid() == 0:
        os.chown(device, 1, 1)
        os.chmod(device, 0o600)
        child = {"user": 65534, "group": 65534, "extra_groups": []}
    else:
        os.chmod(device, 0)
    ran = subprocess.run(
        [sys.executable, "-c", NO_PERMISSION, device],
        capture_output=True,
        text=True,
        timeout=60,
        env=dict(os.environ, TARNIX_PORTS=f"1={device}"),
        **child,
    )
    assert ran.returncode == 0, ran.stderr
    found = json.loads(ran.stdout)
    assert found["open"] == ["PortPermissionError", True, errno.EACCES, device, f"{device}: Permission denied"]
    # By number, the Windows library's text, and the system's words beside it.
    message = f"COM1: Is already open.\n{device}: Permission denied"
    assert found["by number"] == ["PortPermissionError", errno.EACCES, device, message]
    assert found["probe"] == [0, 5, errno.EACCES]


def test_calls_on_a_closed_port_and_bad_arguments() -> None:
    port = tarnix.Serial()
    assert not port.is_open
    with pytest.raises(tarnix.TarnixError, match="No comport is open"):
        port.read(1)
    with pytest.raises(tarnix.TarnixError, match="No comport is open"):
        port.write(b"x")
    port.close()  # closing a closed port does nothing
    # An endless time-out is one without limit.
    assert tarnix.Serial(timeout=float("inf"), write_timeout=float("inf")).timeout == float("inf")
    bad_settings = [dict(parity="X"), dict(bytesize=9), dict(stopbits=3), dict(baudrate=0), dict(timeout=-1)]
    # A time-out is a number of seconds, 0 or more: no NaN, truth value or text.
    bad_settings += [dict(timeout=float("nan")), dict(write_timeout=True), dict(inter_byte_timeout="1")]
    bad_settings += [dict(writeTimeout=-0.5), dict(interCharTimeout=float("-inf"))]
    for bad in bad_settings:
        with pytest.raises(tarnix.ArgumentError):
            tarnix.Serial(**bad)  # type: ignore[arg-type]

    class Seconds(float):
        pass

    # Subclasses of the number types count as their numbers.
    timed = tarnix.Serial(timeout=Seconds(0.25), write_timeout=Seconds(2), inter_byte_timeout=Seconds(0.0001))
    assert (timed.timeout, timed.write_timeout, timed.inter_byte_timeout) == (0.25, 2, 0.0001)
    # Time-outs beyond what the library can wait are its longest wait.
    for long in (1e308, 10**400, 2**31):
        assert tarnix.Serial(timeout=long, write_timeout=long, inter_byte_timeout=long).timeout == long
    for name in ("ttyUSB0", 0, 256, "COM\u00b2"):
        with pytest.raises(tarnix.ArgumentError):
            tarnix.Serial(name)
    # No time-out is a time-out without end, as None is.
    assert tarnix.Serial(timeout=float("inf"), write_timeout=float("inf")).timeout == float("inf")
    with pytest.raises(tarnix.ArgumentError):
        port.open()


LINES = """
import sys, tarnix
with tarnix.Serial(sys.argv[1]) as port:
    print(port.cts, port.dsr, port.ri, port.cd)
    port.dtr = False
    port.rts = False
    port.rts = True
"""


@pytest.mark.skipif(not os.environ.get("TARNIX_CABLE_LINES"), reason="no library for modem lines on ptys")
def test_modem_lines_of_a_cable(echo: Peer, tmp_path) -> None:
    # A pty has no modem lines: a preloaded library answers for this one as the cable would.
    log = tmp_path / "lines.log"
    env = dict(
        os.environ,
        LD_PRELOAD=os.environ["TARNIX_CABLE_LINES"],
        TARNIX_CABLE_PTYS=echo.device,
        TARNIX_LINES_LOG=str(log),
    )
    ran = subprocess.run(
        [sys.executable, "-c", LINES, echo.device], env=env, capture_output=True, text=True, timeout=60
    )
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout == "True True False False\n"
    switches = [line.split(" ", 1)[1] for line in log.read_text().splitlines()]
    # Opening raises both, then each switch as asked, then closing drops both.
    assert switches[-5:] == ["dtr=1 rts=1", "dtr=0 rts=1", "dtr=0 rts=0", "dtr=0 rts=1", "dtr=0 rts=0"]


INTERRUPTED = """
import os, signal, sys, threading, tarnix
master, slave = os.openpty()  # a far end that never sends and never reads
port = tarnix.Serial(os.ttyname(slave), timeout=sys.argv[1] == "read" and None or 60, write_timeout=None)
threading.Timer(0.3, os.kill, args=(os.getpid(), signal.SIGINT)).start()
try:
    port.read(10) if sys.argv[1] != "write" else port.write(bytes(1 << 20))
except KeyboardInterrupt:
    print("interrupted", port.is_open)
"""


@pytest.mark.parametrize("what", ["read", "read-timed", "write"])
def test_ctrl_c_interrupts_a_waiting_transfer(what: str) -> None:
    # As with any blocking call of Python's own: a program waiting on a quiet line stops at Ctrl+C.
    ran = subprocess.run([sys.executable, "-c", INTERRUPTED, what], capture_output=True, text=True, timeout=30)
    assert ran.stdout == "interrupted True\n", ran.stderr


def test_a_read_whose_far_end_goes_gives_what_came_then_fails() -> None:
    master, slave = os.openpty()
    with tarnix.Serial(os.ttyname(slave), timeout=None) as port:
        os.write(master, b"ab")
        threading.Timer(0.3, os.close, args=(master,)).start()
        assert port.read(10) == b"ab"
        with pytest.raises(tarnix.TarnixError) as caught:
            port.read(10)
        assert caught.value.code == 21
    os.close(slave)
