#!/usr/bin/env python3
"""The API reference as HTML, from the public header, the IDL and the Python package, and a
check that every public name in them is documented: each call, type, macro of the version and
struct member of tarnix.h; each interface, class and method of the IDL; each public name of
the Python package, and each public method and property of its classes.

api_reference.py HEADER IDL PYTHON_DIR OUT_DIR  (exits 1, naming them, when names lack a text)

Header: a comment right before a declaration is its text; declarations that follow it
without a blank line share it (tarnix_data_new and tarnix_data_free). A struct member has a
comment of its own. IDL: a // comment before an interface, class or method (its attribute
block may stand between); a propget and its propput share one."""

import html
import importlib
import inspect
import re
import sys
from pathlib import Path
from typing import Any, List, Optional, Tuple

Item = Tuple[str, str, str, List[Tuple[str, str]]]  # kind, name, text, members (name, text)


def comment_text(lines: List[str]) -> str:
    text = " ".join(line.strip() for line in lines)
    text = re.sub(r"^/\*+|\*+/$", "", text.strip())
    return re.sub(r"\s*\*\s+", " ", re.sub(r"\s+", " ", text)).strip(" *")


def header_items(source: str, missing: List[str]) -> List[Item]:
    lines = source.split("\n")
    items: List[Item] = []
    doc: Optional[str] = None
    i = 0
    while i < len(lines):
        line = lines[i].strip()
        if not line:
            doc = None
            i += 1
            continue
        if line.startswith("/*"):
            block = [line]
            while not block[-1].endswith("*/"):
                i += 1
                block.append(lines[i].strip())
            text = comment_text(block)
            doc = None if set(text) <= set("-= ") or text.startswith("====") else text
            i += 1
            continue
        statement = [line]
        while not re.search(r"[;{]\s*(/\*.*)?$", statement[-1]) and not line.startswith("#") and i + 1 < len(lines):
            i += 1
            statement.append(lines[i].strip())
        joined = " ".join(statement)
        i += 1
        define = re.match(r"#define (TARNIX_VERSION_\w+)", joined)
        call = re.match(r"TARNIX_API\b[^(]*?\b(tarnix_\w+)\s*\(", joined)
        body = re.match(r"(enum|struct) (tarnix_\w+) \{", joined)
        opaque = re.match(r"struct (tarnix_\w+);", joined)
        if define or call or opaque:
            kind = "macro" if define else "call" if call else "type"
            name = (define or call or opaque).group(1)  # type: ignore[union-attr]
            if not doc:
                missing.append(f"tarnix.h: {kind} {name}")
            items.append((kind, name, doc or "", []))
        elif body:
            kind, name = body.group(1), body.group(2)
            if not doc:
                missing.append(f"tarnix.h: {kind} {name}")
            members, i = body_members(lines, i, kind == "enum", f"{kind} {name}", missing)
            items.append((kind, name, doc or "", members))
        # #include, #if and the like are no public names.
    return items


def body_members(lines: List[str], i: int, enum: bool, owner: str, missing: List[str]) -> Tuple[List[Tuple[str, str]], int]:
    """The members of an enum or struct body from line i to its "};", with their comments."""
    members: List[Tuple[str, str]] = []
    before: List[str] = []
    while not lines[i].strip().startswith("};"):
        line = lines[i].strip()
        i += 1
        if line.startswith("/*"):
            before = [line]
            while not before[-1].endswith("*/"):
                before.append(lines[i].strip())
                i += 1
            continue
        match = re.match(r"(TARNIX_\w+)\s*=" if enum else r"[\w\s\*]+?\b(\w+)(\[\d+\])?;", line)
        if not match:
            if members and not line.startswith("/*") and members[-1][1]:
                members[-1] = (members[-1][0], members[-1][1] + " " + comment_text([line]))
            continue
        trailing = [line[line.index("/*"):]] if "/*" in line else []
        while trailing and not trailing[-1].endswith("*/"):
            trailing.append(lines[i].strip())
            i += 1
        text = comment_text(before or trailing) if (before or trailing) else ""
        if not text and not enum:
            missing.append(f"tarnix.h: member {match.group(1)} of {owner}")
        members.append((match.group(1), text))
        before = []
    return members, i + 1


def idl_items(source: str, missing: List[str]) -> List[Item]:
    items: List[Item] = []
    doc: List[str] = []
    previous_method: Optional[str] = None
    current: Optional[Item] = None
    for raw in source.split("\n"):
        line = raw.strip()
        if not line:
            doc, previous_method = [], None
            continue
        if line.startswith("//"):
            doc.append(line[2:].strip())
            continue
        declared = re.match(r"(interface|dispinterface|coclass|library) (\w+)\s*(:|$)", line)
        method = re.match(r"HRESULT (\w+)\(", line)
        if declared:
            current = (declared.group(1), declared.group(2), " ".join(doc), [])
            if not doc:
                missing.append(f"tarnix.idl: {declared.group(1)} {declared.group(2)}")
            items.append(current)
            doc = []
        elif method and current is not None:
            name = method.group(1)
            text = " ".join(doc)
            if not text and previous_method == name:
                text = current[3][-1][1]
            if not text:
                missing.append(f"tarnix.idl: method {current[1]}.{name}")
            current[3].append((name, text))
            previous_method, doc = name, []
    return items


def python_items(package_dir: str, missing: List[str]) -> List[Item]:
    sys.dont_write_bytecode = True  # nothing into the source tree
    sys.path.insert(0, package_dir)
    package = importlib.import_module("tarnix")
    items: List[Item] = []
    if not inspect.getdoc(package):
        missing.append("tarnix (Python): the package")
    for name in package.__all__:
        value: Any = getattr(package, name)
        if not (inspect.isclass(value) or inspect.isfunction(value)):
            continue  # constants are told in the package's own text
        text = inspect.getdoc(value) or ""
        if not text:
            missing.append(f"tarnix (Python): {name}")
        members: List[Tuple[str, str]] = []
        if inspect.isclass(value) and not issubclass(value, BaseException):
            for member, attribute in vars(value).items():
                if member.startswith("_") or not (inspect.isfunction(attribute) or isinstance(attribute, property)):
                    continue
                member_text = inspect.getdoc(attribute) or ""
                if not member_text:
                    missing.append(f"tarnix (Python): {name}.{member}")
                members.append((member, member_text))
        signature = ""
        if inspect.isfunction(value):
            signature = str(inspect.signature(value))
        items.append(("class" if inspect.isclass(value) else "function", name + signature, text, members))
    return items


def header_conventions(source: str) -> str:
    """The header's opening comment, which states the contract of every call, as HTML."""
    match = re.match(r"\s*/\*(.*?)\*/", source, re.S)
    if not match:
        return ""
    text = "\n".join(re.sub(r"^ ?\* ?", "", line) for line in match.group(1).split("\n"))
    return "".join(f"<p>{html.escape(block.strip())}</p>" for block in re.split(r"\n\s*\n", text) if block.strip())


def section(title: str, items: List[Item], intro: str = "") -> str:
    parts = [f"<h2>{html.escape(title)}</h2>", intro]
    for kind, name, text, members in items:
        parts.append(f'<h3 id="{html.escape(name.split("(")[0])}"><small>{kind}</small> <code>{html.escape(name)}</code></h3>')
        parts.append(f"<p>{html.escape(text)}</p>")
        if members:
            parts.append("<dl>")
            for member, member_text in members:
                parts.append(f"<dt><code>{html.escape(member)}</code></dt><dd>{html.escape(member_text)}</dd>")
            parts.append("</dl>")
    return "\n".join(parts)


def main() -> int:
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    header, idl, package_dir, out = sys.argv[1:]
    missing: List[str] = []
    c_items = header_items(Path(header).read_text(), missing)
    com_items = idl_items(Path(idl).read_text(), missing)
    py_items = python_items(package_dir, missing)
    for name in missing:
        print(f"undocumented: {name}", file=sys.stderr)
    if missing:
        return 1
    page = "\n".join([
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8"><title>Tarnix API reference</title>',
        "<style>body{font-family:sans-serif;max-width:60em;margin:auto} small{color:#666}"
        " dt{font-weight:bold;margin-top:.5em}</style></head><body>",
        "<h1>Tarnix API reference</h1>",
        section("C API (include/tarnix/tarnix.h)", c_items, header_conventions(Path(header).read_text())),
        section("COM type library (resources/tarnix.idl)", com_items),
        section("Python package tarnix", py_items),
        "</body></html>",
    ])
    Path(out).mkdir(parents=True, exist_ok=True)
    (Path(out) / "index.html").write_text(page + "\n")
    print(f"{out}/index.html: {len(c_items)} C, {len(com_items)} COM and {len(py_items)} Python entries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
