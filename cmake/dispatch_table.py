#!/usr/bin/env python3
"""The late-bound member table of every dual interface, read from resources/tarnix.idl.

    dispatch_table.py IDL MEMBERS INTERFACES
        writes MEMBERS, the include of frame/win32/dispatch.cpp (each interface's members and
        MembersOf), and INTERFACES, the header of the interface list (Described, DescribedBy,
        kInterfaces) that the module's type-information cache and the objects share

Each member gets its name, identifier, kind, and every parameter's name, type and direction.
A member whose in-parameters are all plain values (text and integers) and whose result, if
any, is one too also gets a call through the vtable: the direct path. A window parameter gets
the call as well, for the window a script gives as an integer (the type library cannot pass
it). Every other member goes to the type library. The calls are compiled against the header that widl writes from the same
file, so the table and the interfaces cannot disagree.
"""
import re
import sys

# IDL type -> (VARTYPE, the ReturnValue member that holds it, the V_ accessor of an argument)
PLAIN = {
    "BSTR": ("VT_BSTR", "bstr", "V_BSTR"),
    "int": ("VT_INT", "integer", "V_INT"),
    "long": ("VT_I4", "i4", "V_I4"),
    "short": ("VT_I2", "i2", "V_I2"),
    "unsigned char": ("VT_UI1", "ui1", "V_UI1"),
    "unsigned long": ("VT_UI4", "ui4", "V_UI4"),
}
# What else a parameter may be; these members are left to the type library.
OTHER = {"HWND": "VT_PTR", "SAFEARRAY(short)": "VT_ARRAY | VT_I2"}
# An in-parameter the call takes besides the plain ones: the window, which the dispatcher
# hands over as the pointer of a VT_PTR argument.
CALLABLE = {"HWND": "WindowOf"}
MAX_PARAMETERS = 6
# A result of type int reaches the caller as VT_I4, as the type library returns it.
RESULT_TYPE = {"VT_INT": "VT_I4"}


def fail(message):
    sys.exit(f"dispatch_table.py: {message}")


def split_top(text):
    """The comma-separated items outside brackets and parentheses."""
    items, depth, start = [], 0, 0
    for i, c in enumerate(text):
        depth += c in "[(" and 1 or c in "])" and -1 or 0
        if c == "," and depth == 0:
            items.append(text[start:i])
            start = i + 1
    items.append(text[start:])
    return [item.strip() for item in items if item.strip()]


def parameters(text, where):
    found = []
    for item in split_top(text):
        m = re.fullmatch(r"(?:\[([^\]]*)\]\s*)?(.+?)\s*(\*?)\s*(\w+)", item)
        if not m:
            fail(f"{where}: cannot read parameter '{item}'")
        attrs, base, pointer, name = m.groups()
        words = {w.strip() for w in (attrs or "").split(",") if w.strip()}
        base = re.sub(r"\s+", " ", base)
        if base in PLAIN:
            vartype = PLAIN[base][0]
        elif base in OTHER:
            vartype = OTHER[base]
        else:
            fail(f"{where}: unknown type '{base}' of {name}")
        found.append(
            {
                "name": name,
                "base": base,
                "vartype": vartype,
                "pointer": bool(pointer),
                "in": "in" in words,
                "out": "out" in words,
                "retval": "retval" in words,
            }
        )
    if len(found) > MAX_PARAMETERS:
        fail(f"{where}: more than {MAX_PARAMETERS} parameters")
    return found


def members(body, interface):
    for m in re.finditer(r"\[([^\]]*)\]\s*HRESULT\s+(\w+)\s*\(((?:[^()]|\([^()]*\))*)\)\s*;", body):
        attrs, name, params = m.groups()
        ident = re.search(r"\bid\((\d+)\)", attrs)
        if not ident:
            fail(f"{interface}.{name}: no id")
        kind = "INVOKE_FUNC"
        if re.search(r"\bpropget\b", attrs):
            kind = "INVOKE_PROPERTYGET"
        elif re.search(r"\bpropput\b", attrs):
            kind = "INVOKE_PROPERTYPUT"
        yield {"name": name, "id": int(ident.group(1)), "kind": kind,
               "params": parameters(params, f"{interface}.{name}")}


def interfaces(text):
    text = re.sub(r"//[^\n]*", "", text)
    for m in re.finditer(r"\[([^\[\]]*)\]\s*interface\s+(\w+)\s*:\s*IDispatch\s*\{(.*?)\}\s*;", text, re.S):
        attrs, name, body = m.groups()
        if re.search(r"\bdual\b", attrs):
            yield name, list(members(body, name))


def direction(p):
    if p["retval"]:
        return "kRetval"
    if p["in"] and p["out"]:
        return "kInOut"
    if p["out"]:
        return "kOut"
    return "kIn" if p["in"] else "kNone"


def call_of(interface, member):
    """The direct call, or None when the member is left to the type library."""
    params = member["params"]
    if member["kind"] == "INVOKE_PROPERTYPUT":
        return None
    ins = [p for p in params if not p["retval"]]
    results = [p for p in params if p["retval"]]
    if any(not p["in"] or p["out"] or p["pointer"] or (p["base"] not in PLAIN and p["base"] not in CALLABLE)
           for p in ins):
        return None
    if any(not p["pointer"] or p["base"] not in PLAIN for p in results) or len(results) > 1:
        return None
    method = ("get_" if member["kind"] == "INVOKE_PROPERTYGET" else "") + member["name"]
    arguments = [f"{PLAIN[p['base']][2] if p['base'] in PLAIN else CALLABLE[p['base']]}(a[{i}])"
                 for i, p in enumerate(ins)]
    returns = "VT_EMPTY"
    if results:
        vartype, field, _ = PLAIN[results[0]["base"]]
        returns = RESULT_TYPE.get(vartype, vartype)
        arguments.append(f"&r->{field}")
    body = f"return As<{interface}>(s)->{method}({', '.join(arguments)});"
    signature = f"IDispatch* s, Arguments{' a' if ins else ''}, ReturnValue*{' r' if results else ''}"
    return f"[]({signature}) {{ {body} }}", returns


def described(interface):
    """The interface's name in the list: IData is Data."""
    return interface[1:] if interface.startswith("I") else interface


def render_interfaces(items):
    names = [interface for interface, _ in items]
    lines = [
        "// Generated from resources/tarnix.idl by cmake/dispatch_table.py: do not edit.",
        "// The dual interfaces in the type library's order, one slot of cached type information each.",
        "#pragma once",
        '#include "tarnix_h.h"',
        "",
        "namespace tarnix::frame {",
        "",
        f"enum class Described {{ {', '.join(described(n) for n in names)}, Count }};",
        "",
        "template <class Interface>",
        "struct DescribedBy;",
    ]
    for name in names:
        lines += [
            "template <>",
            f"struct DescribedBy<{name}> {{",
            f"    static constexpr Described value = Described::{described(name)};",
            "};",
        ]
    lines += [
        "",
        "// Each slot's interface identifier.",
        "inline constexpr const IID* kInterfaces[] = {" + ", ".join(f"&IID_{n}" for n in names) + "};",
        "",
        "}  // namespace tarnix::frame",
    ]
    return "\n".join(lines) + "\n"


def render_members_of(items):
    lines = ["", "constexpr std::span<const Member> MembersOf(Described which) {", "    switch (which) {"]
    for interface, _ in items:
        lines += [f"        case Described::{described(interface)}:", f"            return k{interface};"]
    lines += ["        case Described::Count:", "            break;", "    }", "    return {};", "}"]
    return lines


def render(items):
    lines = [
        "// Generated from resources/tarnix.idl by cmake/dispatch_table.py: do not edit.",
        "// Each dual interface's members in the type library's order: a name belongs to the first",
        "// member that has it.",
    ]
    for interface, found in items:
        lines.append(f"constexpr Member k{interface}[] = {{")
        for member in found:
            params = ", ".join(
                f"{{L\"{p['name']}\", {p['vartype']}{' | VT_BYREF' if p['pointer'] else ''}, {direction(p)}}}"
                for p in member["params"]
            )
            call = call_of(interface, member)
            call_text, returns = call if call else ("nullptr", "VT_EMPTY")
            lines.append(
                f"    {{L\"{member['name']}\", {member['id']}, {member['kind']}, {{{params}}}, {returns}, {call_text}}},"
            )
        lines.append("};")
    return "\n".join(lines + render_members_of(items)) + "\n"


def main(argv):
    if len(argv) != 4:
        fail("usage: dispatch_table.py IDL MEMBERS INTERFACES")
    with open(argv[1], encoding="utf-8") as f:
        items = list(interfaces(f.read()))
    if not items:
        fail("no dual interface in the IDL")
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write(render(items))
    with open(argv[3], "w", encoding="utf-8") as f:
        f.write(render_interfaces(items))


if __name__ == "__main__":
    main(sys.argv)
