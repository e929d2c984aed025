#!/usr/bin/env python3
"""check_declarations.py fails, naming the place, on each way the package and the header can
drift apart, and passes on the tree as it is.

    check_declarations_test.py SOURCE CC
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HEADER = "include/tarnix/tarnix.h"
LIBRARY = "python/tarnix/_library.py"

# (what drifts, file, text there, its replacement, what the failure must name)
CASES = [
    ("the version", HEADER, "#define TARNIX_VERSION_PATCH 0", "#define TARNIX_VERSION_PATCH 1", "__version__"),
    ("a result code", HEADER, "TARNIX_ERR_TIMEOUT = -22", "TARNIX_ERR_TIMEOUT = -23", "TARNIX_ERR_TIMEOUT"),
    ("a new result code", HEADER, "TARNIX_ERR_TIMEOUT = -22", "TARNIX_ERR_TIMEOUT = -22,\n    TARNIX_ERR_NEW = -30",
     "TARNIX_ERR_NEW"),
    ("a direction", HEADER, "TARNIX_PLUS = 2", "TARNIX_PLUS = 4", "TARNIX_PLUS"),
    ("a call without a declaration", HEADER, "TARNIX_API enum tarnix_return tarnix_port_drain(",
     "TARNIX_API enum tarnix_return tarnix_port_flush(struct tarnix_port* port);\n"
     "TARNIX_API enum tarnix_return tarnix_port_drain(", "tarnix_port_flush"),
    ("a declaration without a call", LIBRARY, '    "tarnix_port_drain": [_void_p],\n',
     '    "tarnix_port_drain": [_void_p],\n    "tarnix_port_gone": [_void_p],\n', "tarnix_port_gone"),
    ("an argument's type", LIBRARY, '"tarnix_standard_offset": [_i32, c_int32_p]',
     '"tarnix_standard_offset": [_i32, c_uint32_p]', "tarnix_standard_offset: argument 2"),
    ("an argument more", HEADER, "tarnix_port_drain(struct tarnix_port* port)",
     "tarnix_port_drain(struct tarnix_port* port, int32_t wait)", "tarnix_port_drain: 1 arguments"),
    ("a result's type", HEADER, "TARNIX_API const char* tarnix_version(void)",
     "TARNIX_API int32_t tarnix_version(void)", "tarnix_version: result"),
    ("a field's width", HEADER, "    int32_t latency_writable;", "    int64_t latency_writable;",
     "latency_writable"),
    ("a field's place", LIBRARY, '        ("vid", ctypes.c_int32),\n        ("pid", ctypes.c_int32),\n',
     '        ("pid", ctypes.c_int32),\n        ("vid", ctypes.c_int32),\n', "struct tarnix_port_info"),
    ("an array's length", HEADER, "uint8_t received[19];", "uint8_t received[20];", "tarnix_probe_finding"),
]


def run_check(source, tree, cc):
    return subprocess.run([sys.executable, str(source / "tests/python/check_declarations.py"), str(tree), cc],
                          capture_output=True, text=True)


def copy_tree(source, into):
    for part in ("include", "python"):
        shutil.copytree(source / part, into / part)


def main(argv):
    source, cc = Path(argv[1]), argv[2]
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        whole = Path(folder) / "as-is"
        copy_tree(source, whole)
        result = run_check(source, whole, cc)
        if result.returncode != 0:
            print(f"FAIL the tree as it is: {result.stderr}", file=sys.stderr)
            failed += 1
        for i, (what, name, old, new, named) in enumerate(CASES):
            tree = Path(folder) / str(i)
            copy_tree(source, tree)
            path = tree / name
            text = path.read_text()
            if old not in text:
                print(f"FAIL {what}: '{old}' is not in {name}", file=sys.stderr)
                failed += 1
                continue
            path.write_text(text.replace(old, new, 1))
            result = run_check(source, tree, cc)
            if result.returncode == 0 or named not in result.stderr:
                print(f"FAIL {what}: rc {result.returncode}, {result.stderr!r} names no {named}", file=sys.stderr)
                failed += 1
            else:
                print(f"ok   {what}: {result.stderr.strip().splitlines()[0]}")
    if failed:
        sys.exit(1)
    print(f"{len(CASES)} drifts caught, none in the tree")


if __name__ == "__main__":
    main(sys.argv)
