"""Settings at 10 to 10,000 values: `tarnix settings get` beside `grep -F` over the same file,
started the same way in turns, and dict(Settings) of the Python package. Both must grow with
the number of values, not faster.

Usage: bench_settings.py TARNIX_TOOL LIBTARNIX PYTHON_PACKAGE_FOLDER
"""

import os
import statistics
import sys
import tempfile
import time

COUNTS = (10, 100, 1000, 10000)


def started(argv, env):
    """Seconds from spawning the program to having reaped it, its output thrown away."""
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv} failed")
    return elapsed


def write_values(folder, count):
    radio = os.path.join(folder, "tarnix", "Varnok", "Bench")
    os.makedirs(radio, exist_ok=True)
    path = os.path.join(radio, "Settings.reg")
    with open(path, "w") as out:
        for i in range(count):
            out.write(f'"Name{i}" = "value number {i}"\n')
    return path


def report(what, value, unit, goal, met):
    print(f"{what:<58} {value:10.3f} {unit:<6} goal {goal:<10} {'met' if met else 'MISSED'}")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    tool, library, package = sys.argv[1:]
    grep = "/bin/grep" if os.path.exists("/bin/grep") else "/usr/bin/grep"
    sys.path.insert(0, package)
    os.environ["TARNIX_LIBRARY"] = library
    with tempfile.TemporaryDirectory() as folder:
        os.environ["XDG_CONFIG_HOME"] = folder
        env = dict(os.environ)
        from tarnix.settings import Settings

        gets, dicts = {}, {}
        for count in COUNTS:
            path = write_values(folder, count)
            last = f"Name{count - 1}"
            ours, floor, ratios = [], [], []
            for _ in range(21):
                ours.append(started([tool, "settings", "get", "Bench", last], env))
                floor.append(started([grep, "-F", f'"{last}"', path], env))
                ratios.append(ours[-1] / floor[-1])
            settings = Settings("Bench")
            times = []
            for _ in range(7):
                start = time.perf_counter()
                values = dict(settings)
                times.append(time.perf_counter() - start)
            assert len(values) == count and values[last] == f"value number {count - 1}"
            gets[count], dicts[count] = statistics.median(ours), statistics.median(times)
            print(
                f"{count:6} values: tarnix settings get {gets[count] * 1000:8.3f} ms, grep -F "
                f"{statistics.median(floor) * 1000:8.3f} ms ({statistics.median(ratios):.2f}x); "
                f"dict(Settings) {dicts[count] * 1000:8.3f} ms"
            )
        report("tarnix settings get / grep -F, 10,000 values", statistics.median(ratios), "x", "<= 3",
               statistics.median(ratios) <= 3)
        report("dict(Settings), 10,000 values", dicts[10000] * 1000, "ms", "<= 50", dicts[10000] <= 0.05)
        # Linear: ten times the values cost about ten times as much, not the hundred times of a
        # square (the start-up of the tool is a floor under its figure; the caches of the
        # processor and the interpreter's collector add a little at 10,000).
        growth_get = gets[10000] / gets[1000]
        growth_dict = dicts[10000] / dicts[1000]
        report("tarnix settings get, 10,000 / 1,000 values", growth_get, "x", "<= 15", growth_get <= 15)
        report("dict(Settings), 10,000 / 1,000 values", growth_dict, "x", "<= 15", growth_dict <= 15)


if __name__ == "__main__":
    main()
