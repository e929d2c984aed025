#!/usr/bin/env python3
"""The Python package's declarations of the C API against include/tarnix/tarnix.h.

    check_declarations.py SOURCE CC

The package's version is the header's; every result code, every struct's size and field offsets (as a small C program compiled
against the header prints them), and every call's argument and result types must agree;
every call of the header needs its declaration in python/tarnix/_library.py, and every
declaration a call of the header. Each disagreement is named; the check fails on any.
"""
import ctypes
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SCALARS = {
    "void": None,
    "char": ctypes.c_char,
    "int": ctypes.c_int,
    "int16_t": ctypes.c_int16,
    "int32_t": ctypes.c_int32,
    "uint8_t": ctypes.c_uint8,
    "uint32_t": ctypes.c_uint32,
    "size_t": ctypes.c_size_t,
    "enum tarnix_return": ctypes.c_int,
}
# The constants of the header's enums that modules of the package repeat: the module, and what
# of each name is left out there. Result codes must all be there; the others where present.
ENUMS = {
    "tarnix_return": ("_library", "TARNIX_", True),
    "tarnix_direction": ("frequency", "TARNIX_", False),
    "tarnix_setting_type": ("settings", "TARNIX_SETTING_", False),
}


def header_text(path):
    text = Path(path).read_text(encoding="utf-8")
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def enums(text):
    found = {}
    for name, body in re.findall(r"\benum\s+(\w+)\s*\{(.*?)\}", text, re.S):
        found[name] = {k: int(v, 0) for k, v in re.findall(r"(\w+)\s*=\s*(-?\w+)", body)}
    return found


def structs(text):
    """The structs with a body: name -> [(field, C type, count or None)]."""
    found = {}
    for name, body in re.findall(r"\bstruct\s+(\w+)\s*\{(.*?)\}\s*;", text, re.S):
        fields = []
        for declaration in body.split(";"):
            m = re.fullmatch(r"\s*(.+?)\s+(\w+)\s*(?:\[(\d+)\])?\s*", declaration)
            if m:
                fields.append((m.group(2), m.group(1), int(m.group(3)) if m.group(3) else None))
        found[name] = fields
    return found


def parameter_types(arguments):
    """The C types of a parameter list."""
    types = []
    for argument in arguments.split(","):
        argument = re.sub(r"\s+", " ", argument).strip()
        if argument in ("", "void"):
            continue
        # Drop the parameter's name: the type is what stays before it.
        m = re.fullmatch(r"(.+?[\s*])(\w+)", argument)
        types.append(m.group(1).strip() if m else argument)
    return types


def calls(text):
    """name -> (result type, [argument types]) of every TARNIX_API function."""
    found = {}
    for result, name, arguments in re.findall(r"TARNIX_API\s+([^;(]+?)\s*\b(tarnix_\w+)\s*\(([^)]*)\)\s*;", text):
        found[name] = (re.sub(r"\s+", " ", result).strip(), parameter_types(arguments))
    return found


def function_types(text):
    """name -> (result type, [argument types]) of every typedef of a function pointer."""
    found = {}
    for result, name, arguments in re.findall(r"typedef\s+([^;(]+?)\s*\(\s*\*\s*(tarnix_\w+)\s*\)\s*\(([^)]*)\)\s*;", text):
        found[name] = (re.sub(r"\s+", " ", result).strip(), parameter_types(arguments))
    return found


# The header's function-pointer types: tarnix_setting_visitor is the package's SETTING_VISITOR.
FUNCTIONS = {}


def function_class(package, name):
    return getattr(package, name[len("tarnix_") :].upper(), None)


def struct_class(package, name):
    """tarnix_probe_finding is ProbeFindingStruct."""
    title = "".join(word.title() for word in name[len("tarnix_") :].split("_"))
    return getattr(package, title + "Struct", None)


def ctype(c_type, package, defined):
    """The ctypes type a C type is declared as in the package."""
    c_type = re.sub(r"\bconst\s+", "", c_type).replace(" *", "*").strip()
    stars = len(c_type) - len(c_type.rstrip("*"))
    base = c_type.rstrip("*").strip()
    if base.startswith("struct "):
        struct = base[len("struct ") :]
        if struct not in defined:  # opaque: a handle
            return ctypes.c_void_p if stars == 1 else ctypes.POINTER(ctypes.c_void_p)
        target = struct_class(package, struct)
        if target is None:
            raise LookupError(f"struct {struct} has no class {struct} in _library.py")
        return ctypes.POINTER(target) if stars == 1 else target
    if base in FUNCTIONS and stars == 0:
        declared = function_class(package, base)
        if declared is None:
            raise LookupError(f"{base} has no {base[len('tarnix_'):].upper()} in _library.py")
        return declared
    if base not in SCALARS:
        raise LookupError(f"no ctypes type known for '{c_type}'")
    if stars == 0:
        return SCALARS[base]
    if base == "char" and stars == 1:
        return ctypes.c_char_p
    if base == "void" and stars == 1:
        return ctypes.c_void_p
    if stars != 1:
        raise LookupError(f"no ctypes type known for '{c_type}'")
    return ctypes.POINTER(SCALARS[base])


def shown(t):
    return "void" if t is None else getattr(t, "__name__", repr(t))


def check_codes(text, modules, problems):
    for enum, (module, prefix, every) in ENUMS.items():
        constants = enums(text).get(enum, {})
        if not constants:
            problems.append(f"enum {enum}: not in the header")
        for name, value in constants.items():
            short = name[len(prefix) :] if name.startswith(prefix) else name
            there = getattr(modules[module], short, None)
            if there is None:
                if every:
                    problems.append(f"{name} = {value}: no {module}.{short}")
            elif there != value:
                problems.append(f"{name} = {value}: {module}.{short} is {there}")


def check_version(source, problems):
    """tarnix.__version__ against the header's numbers, read as the preprocessor sees them."""
    text = (source / "include/tarnix/tarnix.h").read_text(encoding="utf-8")
    parts = [re.search(rf"^#define TARNIX_VERSION_{part} (\d+)$", text, re.M) for part in ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        problems.append("the header's TARNIX_VERSION_MAJOR, _MINOR or _PATCH is missing")
        return
    header = ".".join(m.group(1) for m in parts)
    import tarnix

    if tarnix.__version__ != header:
        problems.append(f"tarnix.__version__ is {tarnix.__version__}, the header's version {header}")


def layout_program(defined):
    lines = ["#include <stddef.h>", "#include <stdio.h>", '#include "tarnix/tarnix.h"', "int main(void) {"]
    for name, fields in defined.items():
        lines.append(f'    printf("{name} %zu\\n", sizeof(struct {name}));')
        for field, _, _ in fields:
            lines.append(f'    printf("{name}.{field} %zu\\n", offsetof(struct {name}, {field}));')
    lines += ["    return 0;", "}"]
    return "\n".join(lines) + "\n"


def c_layout(source, cc, defined):
    with tempfile.TemporaryDirectory() as folder:
        program = Path(folder) / "layout.c"
        program.write_text(layout_program(defined))
        binary = Path(folder) / "layout"
        subprocess.run([cc, "-std=c99", "-I", str(source / "include"), "-o", str(binary), str(program)], check=True)
        output = subprocess.run([str(binary)], check=True, capture_output=True, text=True).stdout
    return {key: int(value) for key, value in (line.split() for line in output.splitlines())}


def check_structs(text, package, layout, problems):
    defined = structs(text)
    for name, fields in defined.items():
        cls = struct_class(package, name)
        if cls is None:
            problems.append(f"struct {name}: no class in _library.py")
            continue
        declared = [f[0] for f in cls._fields_]
        if declared != [f[0] for f in fields]:
            problems.append(f"struct {name}: fields {declared}, the header has {[f[0] for f in fields]}")
            continue
        if ctypes.sizeof(cls) != layout[name]:
            problems.append(f"struct {name}: {ctypes.sizeof(cls)} bytes, {layout[name]} in C")
        for (field, c_type, count), (_, py_type) in zip(fields, cls._fields_):
            try:
                expected = ctype(c_type, package, defined)
            except LookupError as error:
                problems.append(f"struct {name}.{field}: {error}")
                continue
            if count is not None:
                expected = expected * count
            offset = getattr(cls, field).offset
            if offset != layout[f"{name}.{field}"]:
                problems.append(f"struct {name}.{field}: offset {offset}, {layout[name + '.' + field]} in C")
            if py_type is not expected and not (
                count and issubclass(py_type, ctypes.Array) and py_type._type_ is expected._type_
                and py_type._length_ == count
            ):
                problems.append(f"struct {name}.{field}: {shown(py_type)}, the header has {c_type}")


def expected(result, arguments, package, defined, name, problems):
    """The ctypes types of a C signature, or None (with the problem told) where one has none."""
    try:
        return ctype(result, package, defined), [ctype(a, package, defined) for a in arguments]
    except LookupError as error:
        problems.append(f"{name}: {error}")
        return None


def check_function_types(text, package, problems):
    defined = structs(text)
    for name, (result, arguments) in FUNCTIONS.items():
        declared = function_class(package, name)
        if declared is None:
            problems.append(f"{name}: no {name[len('tarnix_'):].upper()} in _library.py")
            continue
        wanted = expected(result, arguments, package, defined, name, problems)
        if wanted is None:
            continue
        want_result, want_arguments = wanted
        if declared._restype_ is not want_result:
            problems.append(f"{name}: result {shown(declared._restype_)}, the header has {result}")
        # A callback may take any pointer as c_void_p, to read it with ctypes.string_at (a
        # c_char_p would stop at the first NUL).
        def same(have, want, c_type):
            return have is want or (have is ctypes.c_void_p and c_type.rstrip().endswith("*"))

        if len(declared._argtypes_) != len(want_arguments) or not all(
            same(h, w, c) for h, w, c in zip(declared._argtypes_, want_arguments, arguments)
        ):
            problems.append(f"{name}: arguments {[shown(a) for a in declared._argtypes_]}, the header has {arguments}")


def check_calls(text, package, problems):
    defined = structs(text)
    header = calls(text)
    declared = package._PROTOTYPES
    for name in sorted(set(declared) - set(header)):
        problems.append(f"{name}: declared in _library.py, not a call of the header")
    for name, (result, arguments) in header.items():
        if name not in declared:
            problems.append(f"{name}: a call of the header without a declaration in _library.py")
            continue
        wanted = expected(result, arguments, package, defined, name, problems)
        if wanted is None:
            continue
        want_result, want_arguments = wanted
        have_result = package.result_type(name)
        if have_result is not want_result:
            problems.append(f"{name}: result {shown(have_result)}, the header has {result}")
        have_arguments = list(declared[name])
        if len(have_arguments) != len(want_arguments):
            problems.append(f"{name}: {len(have_arguments)} arguments, the header has {len(want_arguments)}")
            continue
        for i, (have, want) in enumerate(zip(have_arguments, want_arguments)):
            if have is not want:
                problems.append(f"{name}: argument {i + 1} is {shown(have)}, the header has {arguments[i]}")


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: check_declarations.py SOURCE CC")
    source, cc = Path(argv[1]), argv[2]
    sys.path.insert(0, str(source / "python"))
    import importlib

    modules = {name: importlib.import_module(f"tarnix.{name}") for name in {m for m, _, _ in ENUMS.values()}}
    package = modules["_library"]
    text = header_text(source / "include/tarnix/tarnix.h")
    problems = []
    FUNCTIONS.update(function_types(text))
    check_version(source, problems)
    check_codes(text, modules, problems)
    check_structs(text, package, c_layout(source, cc, structs(text)), problems)
    check_function_types(text, package, problems)
    check_calls(text, package, problems)
    for problem in problems:
        print(f"_library.py and tarnix.h disagree: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"{len(calls(text))} calls, {len(structs(text))} structs and the result codes agree")


if __name__ == "__main__":
    main(sys.argv)
