"""tarnix as the common serial library: its exceptions, settings applied in place, open and
port semantics, flow control and time-outs, cancelling, the io surface, the older names and
comports(), on real ptys (and the same program run under both libraries)."""

from __future__ import annotations

import io
import os
import subprocess
import sys
import termios
import threading
import time
from pathlib import Path

import pytest

import tarnix
import tarnix.tools.list_ports
from conftest import Peer, wait_for


def run_with_lines(program: str, device: str, log: Path, *args: str) -> subprocess.CompletedProcess:
    """Runs a program whose pty has modem lines (the preloaded library), logging each switch."""
    env = dict(
        os.environ,
        LD_PRELOAD=os.environ["TARNIX_CABLE_LINES"],
        TARNIX_CABLE_PTYS=device,
        TARNIX_LINES_LOG=str(log),
    )
    return subprocess.run(
        [sys.executable, "-c", program, device, *args], env=env, capture_output=True, text=True, timeout=60
    )


def switches(log: Path) -> list:
    return [line.split(" ", 1)[1] for line in log.read_text().splitlines()] if log.exists() else []


# -- exceptions -------------------------------------------------------------------------


def test_every_failure_is_a_serial_exception_and_an_os_error(echo: Peer, listener: Peer) -> None:
    def missing() -> None:
        tarnix.Serial("/dev/tarnix-no-such-tty")

    def held() -> None:
        with tarnix.Serial(echo.device):
            tarnix.Serial(echo.device)

    def write_timeout() -> None:
        listener.reading = False
        try:
            with tarnix.Serial(listener.device, write_timeout=0.2) as port:
                port.write(bytes(1 << 20))
        finally:
            listener.reading = True

    def read_after_close() -> None:
        port = tarnix.Serial(echo.device)
        port.close()
        port.read(1)

    def double_open() -> None:
        with tarnix.Serial(echo.device) as port:
            port.open()

    cases = [
        (missing, tarnix.NoSuchPortError),
        (held, tarnix.PortHeldError),
        (write_timeout, tarnix.SerialTimeoutException),
        (read_after_close, tarnix.PortNotOpenError),
        (double_open, tarnix.SerialException),
    ]
    for failing, kind in cases:
        with pytest.raises(kind) as caught:
            failing()
        assert isinstance(caught.value, tarnix.SerialException) and isinstance(caught.value, OSError), failing
    # Both styles of except see a write time-out.
    assert issubclass(tarnix.WriteTimeoutError, tarnix.SerialTimeoutException)
    assert issubclass(tarnix.TarnixError, tarnix.SerialException)
    assert issubclass(tarnix.SerialException, OSError) and issubclass(tarnix.PortNotOpenError, tarnix.SerialException)


@pytest.mark.parametrize(
    "call",
    [
        lambda port: port.read(1),
        lambda port: port.write(b"x"),
        lambda port: port.in_waiting,
        lambda port: port.flush(),
        lambda port: port.reset_input_buffer(),
        lambda port: port.cts,
        lambda port: port.fileno(),
        lambda port: port.readline(),
        lambda port: port.readinto(bytearray(2)),
    ],
)
def test_calls_that_need_an_open_port(call) -> None:
    with pytest.raises(tarnix.PortNotOpenError):
        call(tarnix.Serial())


def test_bad_settings_are_value_errors_and_unknown_attributes_attribute_errors() -> None:
    port = tarnix.Serial()
    for name, value in [("baudrate", -1), ("bytesize", 9), ("parity", "X"), ("stopbits", 3), ("timeout", -1),
                        ("write_timeout", "a"), ("inter_byte_timeout", -0.5)]:
        with pytest.raises(ValueError):
            setattr(port, name, value)
    with pytest.raises(ValueError, match="unexpected keyword arguments"):
        tarnix.Serial(bauds=9600)
    # A misspelt setting fails instead of doing nothing.
    for name in ("writetimeout", "xonxof", "baud"):
        with pytest.raises(AttributeError):
            setattr(port, name, 1)

    class Radio(tarnix.Serial):
        def __init__(self) -> None:
            super().__init__()
            self.model = "TX-2000"  # a program's own subclass may add attributes

    assert Radio().model == "TX-2000"


# -- settings in place, open and port ---------------------------------------------------

IN_PLACE = """
import sys, tarnix
port = tarnix.Serial(sys.argv[1], 9600)
port.dtr = False
port.baudrate = 57600
port.apply_settings({"bytesize": 7, "parity": "E", "stopbits": 2})
port.xonxoff = True
port.apply_settings({"baudrate": 19200, "timeout": 1})
print(port.is_open, port.dtr, port.rts, port.baudrate, flush=True)
sys.stdin.readline()
port.close()
"""


@pytest.mark.skipif(not os.environ.get("TARNIX_CABLE_LINES"), reason="no library for modem lines on ptys")
def test_settings_change_in_place_and_leave_dtr_and_rts_alone(echo: Peer, tmp_path: Path) -> None:
    log = tmp_path / "lines.log"
    env = dict(os.environ, LD_PRELOAD=os.environ["TARNIX_CABLE_LINES"], TARNIX_CABLE_PTYS=echo.device,
               TARNIX_LINES_LOG=str(log))
    program = subprocess.Popen([sys.executable, "-c", IN_PLACE, echo.device], env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert program.stdout is not None and program.stdout.readline() == "True False True 19200\n"
        # The line has the new settings while it stays open (a pty keeps 8 bits without
        # parity whatever it is given).
        attributes = termios.tcgetattr(echo._slave)
        assert attributes[4] == termios.B19200
        assert attributes[2] & termios.CSTOPB and attributes[0] & termios.IXON and attributes[0] & termios.IXOFF
    finally:
        out, err = program.communicate("\n", timeout=30)
    assert program.returncode == 0, err
    # Opening raised both lines once, the program dropped DTR, closing dropped both: no
    # setting switched a line.
    assert switches(log) == ["dtr=1 rts=1", "dtr=0 rts=1", "dtr=0 rts=0"]


def test_a_refused_setting_changes_nothing(echo: Peer) -> None:
    with tarnix.Serial(echo.device, 9600, timeout=1) as port:
        with pytest.raises(tarnix.SerialException):
            port.baudrate = 12345  # no such speed
        assert port.baudrate == 9600 and port.is_open
        assert termios.tcgetattr(echo._slave)[4] == termios.B9600


def test_open_on_an_open_port_raises_and_port_moves_the_open(echo: Peer, listener: Peer) -> None:
    port = tarnix.Serial(echo.device, timeout=1)
    with pytest.raises(tarnix.SerialException, match="already open"):
        port.open()
    assert port.is_open
    port.port = listener.device
    assert port.is_open and port.port == listener.device and port.name == listener.device
    # The old device is free again.
    with tarnix.Serial(echo.device, timeout=1) as other:
        other.write(b"free")
        assert other.read(4) == b"free"
    port.write(b"moved")
    assert wait_for(lambda: listener.got() == b"moved")
    port.close()
    # A closed port only takes the new name.
    port.port = echo.device
    assert not port.is_open
    port.open()
    port.port = None
    assert not port.is_open


def test_input_waiting_before_open_is_dropped(listener: Peer) -> None:
    listener.send(b"stale answer")
    time.sleep(0.05)
    with tarnix.Serial(listener.device, timeout=0.2) as port:
        assert port.in_waiting == 0
        listener.send(b"fresh")
        assert port.read(5) == b"fresh"


def test_settings_as_a_dict(echo: Peer) -> None:
    port = tarnix.Serial(echo.device, 4800, timeout=0.5, write_timeout=2)
    settings = port.get_settings()
    assert settings == {"baudrate": 4800, "bytesize": 8, "parity": "N", "stopbits": 1, "xonxoff": False,
                        "dsrdtr": False, "rtscts": False, "timeout": 0.5, "write_timeout": 2,
                        "inter_byte_timeout": None}
    port.apply_settings({"baudrate": 38400, "rtscts": True, "unknown": 1})
    assert port.baudrate == 38400 and port.rtscts and termios.tcgetattr(echo._slave)[2] & termios.CRTSCTS
    other = tarnix.Serial()
    other.applySettingsDict(port.getSettingsDict())
    assert other.get_settings() == port.get_settings()
    port.close()


# -- flow control and time-outs ---------------------------------------------------------


def test_xoff_stops_a_write_until_its_time_out_and_xon_lets_it_go(listener: Peer) -> None:
    with tarnix.Serial(listener.device, xonxoff=True, write_timeout=0.3) as port:
        listener.send(tarnix.XOFF)
        time.sleep(0.05)
        start = time.monotonic()
        with pytest.raises(tarnix.SerialTimeoutException):
            port.write(b"held back")
        assert time.monotonic() - start >= 0.25
        listener.send(tarnix.XON)
        port.write_timeout = 2
        port.write(b"go")
        assert wait_for(lambda: listener.got().endswith(b"go"))


def test_a_write_time_out_of_zero_writes_what_fits(listener: Peer) -> None:
    listener.reading = False
    try:
        with tarnix.Serial(listener.device, write_timeout=0) as port:
            written = port.write(bytes(1 << 20))
            assert 0 < written < 1 << 20
    finally:
        listener.reading = True


def test_the_gap_between_bytes_ends_a_read(listener: Peer) -> None:
    with tarnix.Serial(listener.device, timeout=5, inter_byte_timeout=0.1) as port:
        listener.send(b"ab")
        threading.Timer(1.0, listener.send, args=(b"late",)).start()
        start = time.monotonic()
        assert port.read(10) == b"ab"
        assert time.monotonic() - start < 0.9
        # Before the first byte only the time-out counts.
        assert port.read(4) == b"late"
        assert port.interCharTimeout == 0.1


def test_a_huge_read_grows_with_what_arrives(listener: Peer) -> None:
    program = (
        "import resource, sys, tarnix\n"
        "port = tarnix.Serial(sys.argv[1], timeout=0.2)\n"
        "sys.stdout.write('ready\\n'); sys.stdout.flush(); sys.stdin.readline()\n"
        "before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
        "data = port.read(300_000_000)\n"
        "print(data, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before)\n"
    )
    ran = subprocess.Popen([sys.executable, "-c", program, listener.device], stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, text=True)
    assert ran.stdout is not None and ran.stdout.readline() == "ready\n"
    listener.send(b"abc")
    time.sleep(0.05)
    out, _ = ran.communicate("\n", timeout=30)
    data, grown_kib = out.split()
    assert data == "b'abc'"
    assert int(grown_kib) < 50_000  # far below the 300 MB an allocation up front takes


# -- cancelling -------------------------------------------------------------------------


def test_cancel_read_from_another_thread(listener: Peer) -> None:
    with tarnix.Serial(listener.device, timeout=None) as port:
        listener.send(b"pa")
        threading.Timer(0.3, port.cancel_read).start()
        start = time.monotonic()
        assert port.read(10) == b"pa"
        assert 0.25 <= time.monotonic() - start < 5
        # Once cancelled, reads wait again.
        listener.send(b"x")
        assert port.read(1) == b"x"


def test_cancel_write_from_another_thread(listener: Peer) -> None:
    listener.reading = False
    try:
        with tarnix.Serial(listener.device, write_timeout=None) as port:
            threading.Timer(0.3, port.cancel_write).start()
            start = time.monotonic()
            written = port.write(bytes(1 << 20))
            assert 0 < written < 1 << 20
            assert time.monotonic() - start < 5
    finally:
        listener.reading = True


# -- the io surface, the names, comports ------------------------------------------------


def test_io_surface_and_wrappers(echo: Peer) -> None:
    with tarnix.Serial(echo.device, timeout=0.3) as port:
        assert port.readable() and port.writable() and not port.seekable()
        assert isinstance(port, io.RawIOBase)
        assert os.isatty(port.fileno())
        port.write(b"one\ntwo\n")
        assert port.readlines() == [b"one\n", b"two\n"]
        port.write(b"a\nb\n")
        assert list(port) == [b"a\n", b"b\n"]
        port.write(b"xyz")
        buffer = bytearray(5)
        assert port.readinto(buffer) == 3 and buffer == bytearray(b"xyz\0\0")
        text = io.TextIOWrapper(io.BufferedRWPair(port, port), encoding="ascii", newline="\n")
        text.write("FA146520000;\n")
        text.flush()
        assert text.readline() == "FA146520000;\n"
        port.write(b"ID;")
        assert port.read_until(b";") == b"ID;"
        port.write(b"AB")
        assert wait_for(lambda: port.in_waiting == 2)
        assert port.read_all() == b"AB"


def test_the_older_names(echo: Peer) -> None:
    port = tarnix.Serial(echo.device, writeTimeout=1, interCharTimeout=0.5, timeout=1)
    assert (port.writeTimeout, port.write_timeout, port.interCharTimeout) == (1, 1, 0.5)
    assert port.isOpen() and port.portstr == echo.device
    port.write(b"12")
    assert wait_for(lambda: port.inWaiting() == 2)
    port.flushInput()
    assert port.inWaiting() == 0 and port.outWaiting() == 0
    port.flushOutput()
    port.setDTR(False)
    port.setRTS(False)
    assert (port.dtr, port.rts) == (False, False)
    port.sendBreak(0.01)
    port.break_condition = True
    assert port.break_condition
    port.break_condition = False
    with pytest.raises(tarnix.SerialException):
        port.getCTS()  # a pty has no modem lines
    port.setPort(None)
    assert not port.isOpen()


def test_names_and_serial_for_url(echo: Peer) -> None:
    assert (tarnix.PARITY_NONE, tarnix.PARITY_EVEN, tarnix.PARITY_ODD) == ("N", "E", "O")
    assert (tarnix.STOPBITS_ONE_POINT_FIVE, tarnix.EIGHTBITS, tarnix.PARITY_NAMES["M"]) == (1.5, 8, "Mark")
    assert tarnix.Serial.BAUDRATES[-1] == 4000000 and tarnix.Serial.PARITIES == ("N", "E", "O", "M", "S")
    closed = tarnix.serial_for_url(echo.device, 19200, do_not_open=True)
    assert not closed.is_open and closed.baudrate == 19200
    with tarnix.serial_for_url(echo.device, timeout=1) as port:
        port.write(b"u")
        assert port.read(1) == b"u"
    with pytest.raises(ValueError):
        tarnix.serial_for_url("socket://localhost:7777")


def test_comports(sysfs: Path) -> None:
    ports = tarnix.tools.list_ports.comports()
    assert [port.device for port in ports] == [info.device for info in tarnix.list_ports()]
    usb = next(port for port in ports if port.vid is not None)
    fields = ("device", "name", "description", "hwid", "vid", "pid", "serial_number", "location",
              "manufacturer", "product", "interface")
    for field in fields:
        assert hasattr(usb, field)
    assert usb.hwid.startswith(f"USB VID:PID={usb.vid:04X}:{usb.pid:04X}")
    device, description, hwid = usb  # the old triple
    assert (device, description, hwid) == (usb.device, usb.description, usb.hwid)
    assert str(usb) == f"{usb.device} - {usb.description}"
    assert sorted(ports) == sorted(ports, key=lambda port: port.device)
    assert list(tarnix.tools.list_ports.grep(usb.name)) == [usb]


def test_a_shared_open_joins_another_shared_one_but_not_an_exclusive_one(echo: Peer) -> None:
    first = tarnix.Serial(echo.device, exclusive=False)
    second = tarnix.Serial(echo.device, exclusive=False)
    assert first.is_open and second.is_open
    with pytest.raises(tarnix.PortHeldError):
        tarnix.Serial(echo.device)
    first.close()
    second.close()
    with tarnix.Serial(echo.device):
        with pytest.raises(tarnix.PortHeldError):
            tarnix.Serial(echo.device, exclusive=False)


# -- the same program under both libraries ----------------------------------------------

RADIO_PROGRAM = """
import os, sys, time, tty
if sys.argv[1] == "tarnix":
    import tarnix as serial
else:
    import serial
master, slave = os.openpty()
tty.setraw(master)
device = os.ttyname(slave)
os.write(master, b"old")
time.sleep(0.05)
port = serial.Serial(device, 9600, timeout=0.3)
report = [port.is_open, port.in_waiting, port.name == device]
os.write(master, b"ID021;\\nFA146520;\\n")
report += [port.read(3), port.readline(), port.read_until(b";"), port.read(5)]
port.baudrate = 19200
port.timeout = 0
report += [port.is_open, port.read(4), port.write(b"at\\r\\n"), os.read(master, 10)]
report.append(sorted(port.get_settings().items()))
for failing in ("port.open()", "port.write('text')", "serial.Serial(device + 'x')"):
    try:
        eval(failing)
    except serial.SerialException as error:
        report.append(("SerialException", isinstance(error, OSError)))
    except TypeError:
        report.append("TypeError")
port.close()
for failing in ("port.read()", "port.write(b'x')", "port.cts"):
    try:
        eval(failing)
    except serial.PortNotOpenError:
        report.append("PortNotOpenError")
port.port = device
report.append(port.is_open)
print(report)
"""


def test_a_program_of_the_common_library_behaves_the_same() -> None:
    outputs = []
    for library in ("serial", "tarnix"):
        ran = subprocess.run([sys.executable, "-c", RADIO_PROGRAM, library], capture_output=True, text=True,
                             timeout=60)
        assert ran.returncode == 0, ran.stderr
        outputs.append(ran.stdout)
    assert outputs[0] == outputs[1]


# -- lookups read once ------------------------------------------------------------------


def test_lookups_and_frequency_texts_answer_as_the_library_does() -> None:
    from tarnix import _library as L
    from tarnix import frequency, vocabulary

    for name, number in tarnix.value_types().items():
        for code_, text_ in tarnix.values(number).items():
            for kind in (name, number):
                assert tarnix.text(kind, code_) == vocabulary._library_text(number, code_)
                assert tarnix.code(kind, text_) == vocabulary._library_code(number, text_)
        assert tarnix.code(name, "no such text") is None and tarnix.text(name, 12345) is None
    for bad in [lambda: tarnix.text("power", True), lambda: tarnix.text("power", 2**40),
                lambda: tarnix.code(True, "High"), lambda: tarnix.code("power", b"High"),
                lambda: tarnix.code("no such type", "High")]:
        with pytest.raises(tarnix.ArgumentError):
            bad()
    for hz in (0, 1, 999999, 1000000, 146520000, -146520000, 2**31 - 1, -(2**31), 7125000, 50000):
        for places in (-1, 0, 1, 2, 3, 4, 5, 6, 7, 2**31 - 1):
            for separator in (".", ",", "\xe9"):
                # The library takes a separator of one byte in the locale's encoding; one of
                # several bytes ("\xe9" in UTF-8) goes in as "." and takes its place after.
                mark = L.encode(separator, "separator")
                expected = L.text("tarnix_frequency_text", hz, places, mark if len(mark) == 1 else b".")
                if len(mark) > 1:
                    expected = expected.replace(".", separator, 1)
                assert frequency.frequency_text(hz, places, separator) == expected, (hz, places, separator)
    for bad in [lambda: tarnix.frequency_text(1.5), lambda: tarnix.frequency_text(2**31),
                lambda: tarnix.frequency_text(1, 3, ".."), lambda: tarnix.frequency_text(1, True),
                lambda: tarnix.frequency_text(1, 3, "\0")]:
        with pytest.raises(tarnix.ArgumentError):
            bad()
