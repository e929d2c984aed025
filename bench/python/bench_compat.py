"""tarnix.Serial beside the common serial library (Debian's python3-serial) on the same ptys,
and the package's lookups beside the Python they replace: medians of several rounds.

    TARNIX_LIBRARY=build/native/libtarnix.so.1 PYTHONPATH=python /usr/bin/python3 bench/python/bench_compat.py

(scripts/bench runs it so, with the byte code kept in the build folder.)
"""

from __future__ import annotations

import os
import statistics
import subprocess
import sys
import tempfile
import time
import timeit
import tty

import serial  # the common library

import tarnix

ROUNDS = 11  # of each serial measure, taken in turn with the other library's


def pty() -> tuple:
    master, slave = os.openpty()
    tty.setraw(master)
    return master, slave, os.ttyname(slave)


def read_exactly(fd: int, size: int) -> bytes:
    data = bytearray()
    while len(data) < size:
        data += os.read(fd, size - len(data))
    return bytes(data)


def megabyte(library, device: str, master: int) -> float:
    """1 MiB out and back in 4 KiB blocks: seconds."""
    block = bytes(range(256)) * 16
    with library.Serial(device, 115200, timeout=5) as port:
        start = time.perf_counter()
        for _ in range(256):
            port.write(block)
            os.write(master, read_exactly(master, len(block)))
            if port.read(len(block)) != block:
                raise SystemExit("1 MiB: the data came back wrong")
        return time.perf_counter() - start


def round_trips(library, device: str, master: int) -> float:
    """2,000 round trips of 4 bytes to an echoing device (`master` unused): seconds."""
    with library.Serial(device, 115200, timeout=5) as port:
        start = time.perf_counter()
        for _ in range(2000):
            port.write(b"at\r\n")
            if port.read(4) != b"at\r\n":
                raise SystemExit("round trips: the data came back wrong")
        return time.perf_counter() - start


def round_trips_in_turn(library, device: str, master: int) -> float:
    """The same with the bench's own thread as the device, echoing between the library's write
    and read: seconds. The device's part is then timed with the library's, and it hangs on
    how soon the pty hands the bytes over after the write; shown beside, without a goal."""
    with library.Serial(device, 115200, timeout=5) as port:
        start = time.perf_counter()
        for _ in range(2000):
            port.write(b"at\r\n")
            os.write(master, read_exactly(master, 4))
            if port.read(4) != b"at\r\n":
                raise SystemExit("round trips: the data came back wrong")
        return time.perf_counter() - start


def echo_peer() -> tuple:
    """A pty whose far end a process of its own echoes, as a radio answers: its device and the
    process."""
    master, slave, device = pty()
    peer = os.fork()
    if peer == 0:
        os.close(slave)
        try:
            while True:
                data = os.read(master, 4096)
                if not data:
                    break
                os.write(master, data)
        finally:
            os._exit(0)
    os.close(master)
    return slave, device, peer


def open_close(library, device: str, master: int) -> float:
    """Serial() and close(): seconds per pair."""
    count = 200
    start = time.perf_counter()
    for _ in range(count):
        library.Serial(device, 9600, timeout=1).close()
    return (time.perf_counter() - start) / count


def import_time(statement: str) -> float:
    """How long `statement` takes in a fresh interpreter, timed inside it: seconds."""
    code = f"import time; start = time.perf_counter(); {statement}; print(time.perf_counter() - start)"
    ran = subprocess.run([sys.executable, "-c", code], check=True, cwd="/", capture_output=True, text=True)
    return float(ran.stdout)


def import_times(ours: str, theirs: str, rounds: int = 21) -> tuple:
    """import_time of each statement, medians of rounds taken in turn."""
    import_time(ours), import_time(theirs)  # the first leave the byte code for the others
    pairs = [(import_time(ours), import_time(theirs)) for _ in range(rounds)]
    return statistics.median(pair[0] for pair in pairs), statistics.median(pair[1] for pair in pairs)


def per_call(statement: str, setup: str, number: int = 200000) -> float:
    return timeit.timeit(statement, setup, number=number, globals=globals()) / number


def per_call_beside(ours: tuple, theirs: tuple, rounds: int = 15) -> tuple:
    """Seconds per call of each (statement, setup[, number]), medians of rounds taken in turn:
    the machine's load, which moves these few nanoseconds from one run to the next, falls on
    both alike."""
    pairs = [(per_call(*ours), per_call(*theirs)) for _ in range(rounds)]
    return statistics.median(pair[0] for pair in pairs), statistics.median(pair[1] for pair in pairs)


def show(measure: str, ours: float, theirs: float, unit: str, scale: float, goal: str) -> None:
    ratio = ours / theirs if theirs > 0 else float("inf")
    print(f"{measure:<38} {ours * scale:>10.2f} {theirs * scale:>10.2f} {unit:<3} {ratio:>6.2f}x   goal {goal}")


def main() -> None:
    master, slave, device = pty()
    echo_slave, echo_device, peer = echo_peer()
    print(f"{'Python, medians of rounds':<38} {'tarnix':>10} {'other':>10}     ratio")
    for name, measure, port, unit, scale, goal in [
        ("1 MiB in 4 KiB blocks (vs python3-serial)", megabyte, device, "ms", 1e3, "<= 1"),
        ("2,000 round trips of 4 bytes (vs python3-serial)", round_trips, echo_device, "ms", 1e3, "<= 1"),
        ("  the same, this thread echoing in between", round_trips_in_turn, device, "ms", 1e3, "-"),
        ("Serial() + close() (vs python3-serial)", open_close, device, "us", 1e6, "<= 1.5"),
    ]:
        # Rounds taken in turn, so that the machine's load falls on both alike.
        rounds = [(measure(tarnix, port, master), measure(serial, port, master)) for _ in range(ROUNDS)]
        ours = statistics.median(round[0] for round in rounds)
        theirs = statistics.median(round[1] for round in rounds)
        show(name, ours, theirs, unit, scale, goal)
    # The same without the scan of the machine's ports that every open makes today: the port
    # table given, and a sysfs without devices.
    with tempfile.TemporaryDirectory() as sysfs:
        os.environ.update(TARNIX_PORTS=f"1={device}", TARNIX_SYSFS=sysfs)
        rounds = [(open_close(tarnix, device, master), open_close(serial, device, master)) for _ in range(ROUNDS)]
        del os.environ["TARNIX_PORTS"], os.environ["TARNIX_SYSFS"]
    show("Serial() + close(), table given, no scan", statistics.median(r[0] for r in rounds),
         statistics.median(r[1] for r in rounds), "us", 1e6, "<= 1.5")
    show("import tarnix (vs import serial)", *import_times("import tarnix", "import serial"), "ms", 1e3, "<= 1")
    show("import and Serial (vs the same of serial)",
         *import_times("import tarnix; tarnix.Serial", "import serial; serial.Serial"), "ms", 1e3, "<= 1")
    tarnix.code("power", "High"), tarnix.text("power", 2)  # the tables are read once, here
    codes = "table = {'Low': 0, 'Medium': 1, 'High': 2}"
    texts = "table = {0: 'Low', 1: 'Medium', 2: 'High'}"
    show("code() (vs a dict)", *per_call_beside(("code('power', 'High')", "from tarnix import code"),
                                                 ("table['High']", codes, 2000000)), "ns", 1e9, "<= 3")
    show("text() (vs a dict)", *per_call_beside(("text('power', 2)", "from tarnix import text"),
                                                 ("table.get(2)", texts, 2000000)), "ns", 1e9, "<= 3")
    show("frequency_text() (vs an f-string)",
         *per_call_beside(("frequency_text(146520000)", "from tarnix import frequency_text"),
                          ("f'{hz / 1e6:.3f}'", "hz = 146520000")), "ns", 1e9, "<= 3")
    os.close(master)
    os.close(slave)
    os.kill(peer, 9)
    os.waitpid(peer, 0)
    os.close(echo_slave)


if __name__ == "__main__":
    main()
