#!/usr/bin/env python3
"""The class table and everything that names the classes outside the code.

    classes.py SOURCE_DIR version                       the package's version (three fields)
    classes.py SOURCE_DIR scripts OUT_DIR               registry scripts, their .rc, the C++ table
    classes.py SOURCE_DIR manifest ARCH OUT             the side-by-side assembly manifest
    classes.py SOURCE_DIR host-manifest ARCH NAME OUT   an application manifest that uses it
    classes.py SOURCE_DIR package ARCH BUILD_DIR WXS MSI [VER]
                                                        the installer: its source, wixl, then the
                                                        File table's version and language

ARCH is x86 or x64. The table is resources/classes.txt; identities, descriptions and the
interfaces come from resources/tarnix.idl, the versions and the language from
resources/tarnix.rc. Every output is built from one description of the registration
(class_keys, the type library's rows, interface_rows), so the registry scripts, the manifest
and the installer cannot say different things.
"""
import os
import re
import struct
import subprocess
import sys
import uuid
from xml.sax.saxutils import escape, quoteattr

MODULE = "%MODULE%"  # the registry scripts' placeholder for the library's path
PS_OA_INTERFACE = "{00020424-0000-0000-C000-000000000046}"  # marshals dual and oleautomation interfaces
PS_DISPATCH = "{00020420-0000-0000-C000-000000000046}"  # marshals dispinterfaces
ASSEMBLY = "Tarnix.sxs"
# The packages' identities across versions: never change them, or an upgrade will not find
# the version it replaces. One per architecture, so both packages can be installed at once.
UPGRADE_CODES = {"x86": "E084C2D2-8EF9-4479-8E35-1C01AAE5CE33", "x64": "2544B0B4-F2CA-44C0-94AD-EFCF1091B55D"}
MANIFEST_ARCH = {"x86": "x86", "x64": "amd64"}
TYPELIB_PLATFORM = {"x86": "win32", "x64": "win64"}
# The namespace of the identity of the rows both packages share: never change it.
SHARED_NAMESPACE = "6B0D3B52-3C1E-4F0B-9C55-2E7A1D9F40A6"


def fail(message):
    sys.exit(f"classes.py: {message}")


def braces(guid):
    return "{" + guid.upper() + "}"


# ---- Inputs ------------------------------------------------------------------------------


class Source:
    def __init__(self, root):
        self.root = root
        self.idl = self._parse_idl(self._read("resources/tarnix.idl"))
        rc = self._read("resources/tarnix.rc")
        self.version = self._parse_version(rc)
        self.language = self._parse_language(rc)
        self.classes = self._parse_table(self._read("resources/classes.txt"))

    def _read(self, relative):
        with open(os.path.join(self.root, relative), encoding="utf-8") as f:
            return f.read()

    @staticmethod
    def _parse_idl(text):
        """Each attributed declaration: kind, name, attributes (uuid, helpstring, version, flags)."""
        text = re.sub(r"//[^\n]*", "", text)
        items = {}
        for m in re.finditer(r"\[([^\[\]]*)\]\s*(interface|dispinterface|coclass|library)\s+(\w+)", text):
            attrs, kind, name = m.groups()
            found = re.search(r"\buuid\(([0-9A-Fa-f-]{36})\)", attrs)
            if not found:
                continue  # a reference inside a coclass, such as "[default] interface IData"
            help_text = re.search(r'\bhelpstring\("([^"]*)"\)', attrs)
            version = re.search(r"\bversion\(([\d.]+)\)", attrs)
            words = set(re.findall(r"\b(dual|oleautomation)\b", attrs))
            items[name] = {
                "kind": kind,
                "name": name,
                "uuid": found.group(1).upper(),
                "help": help_text.group(1) if help_text else "",
                "version": version.group(1) if version else "",
                "automation": bool(words),
            }
        return items

    @staticmethod
    def _parse_version(text):
        m = re.search(r"^\s*FILEVERSION\s+(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)", text, re.M)
        if not m:
            fail("no FILEVERSION in tarnix.rc")
        Source._check_version_texts(text)
        return ".".join(str(int(field)) for field in m.groups())

    @staticmethod
    def _check_version_texts(text):
        """The version block writes each version twice, as numbers and as a text: the numbers
        are the source, and a text that says otherwise stops the build."""
        for numbers, value in (("FILEVERSION", "FileVersion"), ("PRODUCTVERSION", "ProductVersion")):
            n = re.search(rf"^\s*{numbers}\s+([\d\s,]+?)\s*$", text, re.M)
            t = re.search(rf'VALUE\s+"{value}"\s*,\s*"([^"\\]*)(?:\\0)?"', text)
            if not n or not t:
                fail(f"tarnix.rc lacks {numbers} or the {value} text")
            fields = [int(f) for f in n.group(1).split(",")]
            written = [int(f) for f in re.split(r"[\s,.]+", t.group(1).strip())]
            if fields != written:
                fail(f'tarnix.rc: {value} "{t.group(1)}" is not {numbers} {n.group(1)}')

    @staticmethod
    def _parse_language(text):
        m = re.search(r'VALUE\s+"Translation"\s*,\s*(0x[0-9A-Fa-f]+|\d+)', text)
        if not m:
            fail("no Translation in tarnix.rc")
        return str(int(m.group(1), 0))

    @property
    def package_version(self):
        """Windows Installer compares three fields: a fourth would make releases it cannot tell apart."""
        fields = self.version.split(".")
        if len(fields) == 4 and fields[3] != "0":
            fail(f"file version {self.version}: the fourth field must be 0, or the package cannot upgrade")
        return ".".join(fields[:3])

    @property
    def assembly_version(self):
        """Stays the same across compatible releases, so that hosts' manifests keep naming it."""
        major, minor = self.version.split(".")[:2]
        return f"{major}.{minor}.0.0"

    def _parse_table(self, text):
        classes = []
        for number, line in enumerate(text.splitlines(), 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if len(fields) != 3 or not fields[1].isdigit():
                fail(f"classes.txt:{number}: expected: class, script number, program identifier")
            name, script, progid = fields[0], int(fields[1]), fields[2]
            coclass = self.idl.get(name)
            if not coclass or coclass["kind"] != "coclass":
                fail(f"classes.txt:{number}: {name} is not a coclass of tarnix.idl")
            independent, dot, version = progid.rpartition(".")
            if not dot or not version.isdigit() or not independent:
                fail(f"classes.txt:{number}: {progid} does not end in a version number")
            classes.append(
                {
                    "name": name,
                    "script": script,
                    "clsid": braces(coclass["uuid"]),
                    "description": coclass["help"],
                    "progid": progid,
                    "independent": independent,
                }
            )
        if not classes:
            fail("classes.txt holds no class")
        return classes

    @property
    def library(self):
        libs = [item for item in self.idl.values() if item["kind"] == "library"]
        if len(libs) != 1:
            fail("tarnix.idl must declare one library")
        return libs[0]

    def interfaces(self):
        """What the type library's registration writes Interface keys for."""
        for item in self.idl.values():
            if item["kind"] == "dispinterface":
                yield item, PS_DISPATCH
            elif item["kind"] == "interface" and item["automation"]:
                yield item, PS_OA_INTERFACE


# ---- The registration, once --------------------------------------------------------------


class Key:
    def __init__(self, name, value=None, values=(), children=(), force_remove=False, no_remove=False):
        self.name, self.value, self.values, self.children = name, value, list(values), list(children)
        self.force_remove, self.no_remove = force_remove, no_remove


def class_keys(c, library):
    """The keys below HKEY_CLASSES_ROOT that registering one class writes."""
    return progid_keys(c) + clsid_keys(c, library)


def progid_keys(c):
    """The program identifiers: one key that 32-bit and 64-bit registrations share."""
    return [
        Key(c["progid"], c["description"], children=[Key("CLSID", c["clsid"])]),
        Key(c["independent"], c["description"], children=[Key("CLSID", c["clsid"]), Key("CurVer", c["progid"])]),
    ]


def clsid_keys(c, library):
    """The class key, which each registry view has a copy of."""
    return [
        Key(
            "CLSID",
            no_remove=True,
            children=[
                Key(
                    c["clsid"],
                    c["description"],
                    force_remove=True,
                    children=[
                        Key("ProgID", c["progid"]),
                        Key("VersionIndependentProgID", c["independent"]),
                        Key("Programmable", force_remove=True),
                        Key("InprocServer32", MODULE, values=[("ThreadingModel", "Apartment")]),
                        Key("TypeLib", braces(library["uuid"])),
                    ],
                )
            ],
        ),
    ]


def flatten(keys, parent=""):
    """(key path, value name or None for the default, value or None for an empty key) rows."""
    for key in keys:
        path = f"{parent}\\{key.name}" if parent else key.name
        if key.value is not None:
            yield path, None, key.value
        for name, value in key.values:
            yield path, name, value
        if key.value is None and not key.values and not key.children and not key.no_remove:
            yield path, None, None
        yield from flatten(key.children, path)


def typelib_base(source):
    lib = source.library
    return f"TypeLib\\{braces(lib['uuid'])}\\{lib['version']}"


def shared_typelib_rows(source, folder, flags):
    """The version key's values, which the 32-bit and 64-bit registrations share."""
    base = typelib_base(source)
    return [(base, None, source.library["help"]), (f"{base}\\FLAGS", None, str(flags)), (f"{base}\\HELPDIR", None, folder)]


def typelib_platform_row(source, platform, path):
    return (f"{typelib_base(source)}\\0\\{platform}", None, path)


def interface_rows(source):
    """The Interface keys that let the automation interfaces be marshalled from the type library."""
    lib = source.library
    rows = []
    for item, proxy in source.interfaces():
        base = f"Interface\\{braces(item['uuid'])}"
        rows += [
            (base, None, item["name"]),
            (f"{base}\\ProxyStubClsid", None, proxy),
            (f"{base}\\ProxyStubClsid32", None, proxy),
            (f"{base}\\TypeLib", None, braces(lib["uuid"])),
            (f"{base}\\TypeLib", "Version", lib["version"]),
        ]
    return rows


def library_flags(tlb_path):
    """The library flags as the compiled type library states them (the MSFT header's flags)."""
    with open(tlb_path, "rb") as f:
        header = f.read(32)
    if len(header) < 32 or header[:4] != b"MSFT":
        fail(f"{tlb_path} is not a type library")
    return struct.unpack_from("<I", header, 28)[0]


# ---- Registry scripts and the C++ class table -------------------------------------------


def script_quoted(text):
    """A quoted word of a registry script: a quote inside is doubled."""
    return "'" + text.replace("'", "''") + "'"


def script_name(name):
    if re.fullmatch(r"[A-Za-z0-9_.-]+", name) or re.fullmatch(r"\{[0-9A-F-]{36}\}", name):
        return name
    return script_quoted(name)


def script_text(value):
    return "s " + script_quoted(value)


def render_script(keys, depth=1):
    lines = []
    tab = "\t" * depth
    for key in keys:
        flags = ("ForceRemove " if key.force_remove else "") + ("NoRemove " if key.no_remove else "")
        line = tab + flags + script_name(key.name)
        if key.value is not None:
            line += " = " + script_text(key.value)
        lines.append(line)
        if key.values or key.children:
            lines.append(tab + "{")
            for name, value in key.values:
                lines.append(f"{tab}\tval {script_name(name)} = {script_text(value)}")
            lines += render_script(key.children, depth + 1)
            lines.append(tab + "}")
    return lines


def write(path, text):
    # Rewritten only when different, so that an unchanged table rebuilds nothing.
    try:
        with open(path, encoding="utf-8", newline="") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


GENERATED = "Generated by cmake/classes.py from resources/classes.txt: edit the table, not this file."


def write_scripts(source, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    rc = [f"// {GENERATED}"]
    table = [f"// {GENERATED}", "// TARNIX_CLASS(class, registry script), in class-table order."]
    for c in source.classes:
        body = ["HKCR", "{"] + render_script(class_keys(c, source.library)) + ["}", ""]
        write(os.path.join(out_dir, c["name"] + ".rgs"), "\n".join(body))
        rc.append(f'{c["script"]} REGISTRY "{c["name"]}.rgs"')
        table.append(f'TARNIX_CLASS({c["name"]}, {c["script"]})')
    write(os.path.join(out_dir, "registry.rc"), "\n".join(rc) + "\n")
    write(os.path.join(out_dir, "class_table.inc"), "\n".join(table) + "\n")


# ---- Side-by-side manifests --------------------------------------------------------------

XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
ASSEMBLY_OPEN = '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'


def identity(name, version, arch):
    return (
        f'<assemblyIdentity type="win32" name={quoteattr(name)} version={quoteattr(version)} '
        f'processorArchitecture="{MANIFEST_ARCH[arch]}"/>'
    )


def assembly_manifest(source, arch):
    lib = source.library
    tlbid = braces(lib["uuid"])
    out = [XML_HEAD, f"<!-- {GENERATED} -->", ASSEMBLY_OPEN, "  " + identity(ASSEMBLY, source.assembly_version, arch)]
    out.append('  <file name="Tarnix.dll">')
    for c in source.classes:
        out.append(
            f'    <comClass clsid="{c["clsid"]}" threadingModel="Apartment" progid={quoteattr(c["progid"])} '
            f'tlbid="{tlbid}" description={quoteattr(c["description"])}>'
        )
        out.append(f'      <progid>{escape(c["independent"])}</progid>')
        out.append("    </comClass>")
    out.append(f'    <typelib tlbid="{tlbid}" version="{lib["version"]}" helpdir=""/>')
    out.append("  </file>")
    for item, proxy in source.interfaces():
        out.append(
            f'  <comInterfaceExternalProxyStub name={quoteattr(item["name"])} iid="{braces(item["uuid"])}" '
            f'proxyStubClsid32="{proxy}" tlbid="{tlbid}"/>'
        )
    out.append("</assembly>")
    return "\n".join(out) + "\n"


def host_manifest(source, arch, name):
    return "\n".join(
        [
            XML_HEAD,
            ASSEMBLY_OPEN,
            "  " + identity(name, "1.0.0.0", arch),
            "  <dependency>",
            "    <dependentAssembly>",
            "      " + identity(ASSEMBLY, source.assembly_version, arch),
            "    </dependentAssembly>",
            "  </dependency>",
            "</assembly>",
            "",
        ]
    )


# ---- Installer ---------------------------------------------------------------------------


def component_guid(arch, name):
    return braces(str(uuid.uuid5(uuid.UUID(UPGRADE_CODES[arch]), "component " + name)))


def product_code(arch, version):
    # A new code for every version (a major upgrade), the same for rebuilds of one version.
    return braces(str(uuid.uuid5(uuid.UUID(UPGRADE_CODES[arch]), "product " + version)))


def msi_literal(text):
    """Text as the Registry table takes it: brackets would name properties, a leading # a number."""
    text = "".join({"[": "[\\[]", "]": "[\\]]"}.get(ch, ch) for ch in text)
    return "#" + text if text.startswith("#") else text


def registry_value(path, name, value, key_path=False):
    attrs = f'Root="HKCR" Key={quoteattr(path)}'
    if key_path:
        attrs += ' KeyPath="yes"'
    if value is None:  # an empty key: "*" creates it with the package and removes it with it
        return f'<RegistryValue {attrs} Name="*" Type="string" Value=""/>'
    if name is not None:
        attrs += f" Name={quoteattr(name)}"
    return f'<RegistryValue {attrs} Type="string" Value={quoteattr(value)}/>'


def package_rows(source, arch, flags):
    """The Registry table's rows: (rows of this architecture's library, rows both packages share).

    The program identifiers and the type library's version key are one key for 32-bit and
    64-bit registrations alike, so both packages author them in one component of the same
    identity: Windows Installer then counts that component's clients and removes the rows
    with the last package. HELPDIR is empty there, as the two install folders differ.
    """
    own, shared = [], []
    for c in source.classes:
        shared += flatten(progid_keys(c))
        own += [(p, n, "[#TarnixDll]" if v == MODULE else v) for p, n, v in flatten(clsid_keys(c, source.library))]
    shared += shared_typelib_rows(source, "", flags)
    own.append(typelib_platform_row(source, TYPELIB_PLATFORM[arch], "[#TarnixDll]"))
    own += interface_rows(source)
    literal = lambda rows: [(p, n, v if v is None or v == "[#TarnixDll]" else msi_literal(v)) for p, n, v in rows]
    return literal(own), literal(shared)


def shared_component_guid(rows):
    # The same rows give the same identity in both packages and in every version that keeps them.
    text = "\n".join(f"{p}|{n}|{v}" for p, n, v in rows)
    return braces(str(uuid.uuid5(uuid.UUID(SHARED_NAMESPACE), "shared registration\n" + text)))


def wxs(source, arch, build_dir, out):
    gen = os.path.join(build_dir, "generated")
    files = [
        ("TarnixDll", "Tarnix.dll", os.path.join(build_dir, "Tarnix.dll")),
        ("Header", "tarnix_h.h", os.path.join(gen, "tarnix_h.h")),
        ("Guids", "tarnix_i.c", os.path.join(gen, "tarnix_i.c")),
        ("TypeLibrary", "tarnix.tlb", os.path.join(gen, "tarnix.tlb")),
    ]
    for _, _, path in files:
        if not os.path.isfile(path):
            fail(f"{path} is missing")
    # wixl takes no absolute path: file sources are relative to the folder of the .wxs.
    here = os.path.dirname(os.path.abspath(out))
    files = [(file_id, name, os.path.relpath(path, here)) for file_id, name, path in files]
    own, shared = package_rows(source, arch, library_flags(os.path.join(gen, "tarnix.tlb")))
    key_path = shared_typelib_rows(source, "", 0)[0]

    win64 = "yes" if arch == "x64" else "no"
    common = "CommonFiles64Folder" if arch == "x64" else "CommonFilesFolder"
    version = source.package_version
    out = [
        '<?xml version="1.0" encoding="utf-8"?>',
        f"<!-- {GENERATED} -->",
        '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
        f'  <Product Id="{product_code(arch, version)}" Name="Tarnix ({arch})" Language="1033" '
        f'Version="{version}" Manufacturer="The Tarnix Project" UpgradeCode="{{{UPGRADE_CODES[arch]}}}">',
        f'    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine" '
        f'Description="Tarnix {version} ({arch})"/>',
        '    <MajorUpgrade DowngradeErrorMessage="A newer version of Tarnix is already installed."/>',
        '    <Media Id="1" Cabinet="tarnix.cab" EmbedCab="yes"/>',
        '    <Directory Id="TARGETDIR" Name="SourceDir">',
        # The shared rows' component is the same in both packages, bitness included.
        f'      <Component Id="SharedRegistration" Guid="{shared_component_guid(shared)}" Win64="no">',
    ]
    for row in shared:
        out.append("        " + registry_value(*row, key_path=row[:2] == key_path[:2]))
    out += [
        "      </Component>",
        f'      <Directory Id="{common}">',
        '        <Directory Id="INSTALLDIR" Name="Tarnix">',
    ]
    for file_id, name, path in files:
        out.append(f'          <Component Id="{file_id}" Guid="{component_guid(arch, file_id)}" Win64="{win64}">')
        out.append(f'            <File Id="{file_id}" Name="{name}" Source={quoteattr(path)} KeyPath="yes"/>')
        if file_id == "TarnixDll":
            out += ["            " + registry_value(*row) for row in own]
        out.append("          </Component>")
    out += [
        "        </Directory>",
        "      </Directory>",
        "    </Directory>",
        '    <Feature Id="Tarnix" Title="Tarnix" Level="1">',
        '      <ComponentRef Id="SharedRegistration"/>',
    ]
    out += [f'      <ComponentRef Id="{file_id}"/>' for file_id, _, _ in files]
    out += ["    </Feature>", "  </Product>", "</Wix>", ""]
    return "\n".join(out)


def file_version(path):
    """The version in a PE file's fixed version information, as the File table writes it."""
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0 or at + 16 > len(data):
        fail(f"{path} has no version information")
    ms, ls = struct.unpack_from("<II", data, at + 8)
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def package(source, arch, build_dir, wxs_path, msi):
    """wixl writes the package; the library's File row then gets its version and language.

    wixl leaves every file unversioned and hashed, and Windows Installer would not replace an
    unversioned file that a user may have changed. A versioned file must have no MsiFileHash row.
    """
    write(wxs_path, wxs(source, arch, build_dir, wxs_path))
    partial = msi + ".partial"
    dll_version = file_version(os.path.join(build_dir, "Tarnix.dll"))
    steps = [
        ["wixl", "-a", arch, "-o", partial, os.path.basename(wxs_path)],
        [
            "msibuild",
            partial,
            "-q",
            f"UPDATE `File` SET `Version` = '{dll_version}', `Language` = '{source.language}' WHERE `File` = 'TarnixDll'",
            "-q",
            "DELETE FROM `MsiFileHash` WHERE `File_` = 'TarnixDll'",
        ],
    ]
    folder = os.path.dirname(os.path.abspath(wxs_path))
    # wixl has been seen to exit 0 without writing its output on a busy machine: it is asked
    # again, and a package that still is not there fails the build.
    for _ in range(3):
        if subprocess.run(steps[0], cwd=folder).returncode != 0:
            fail(f"wixl failed for {msi}")
        if os.path.isfile(os.path.join(folder, partial)):
            break
    else:
        fail(f"wixl wrote no package for {msi}")
    if subprocess.run(steps[1], cwd=folder).returncode != 0:
        fail(f"msibuild failed for {msi}")
    os.replace(os.path.join(folder, partial), msi)


# ---- Command line ------------------------------------------------------------------------


def main(argv):
    if len(argv) < 3:
        fail(__doc__)
    source, command, args = Source(argv[1]), argv[2], argv[3:]

    def arch_of(value):
        if value not in UPGRADE_CODES:
            fail(f"architecture {value}: expected x86 or x64")
        return value

    if command == "version" and not args:
        print(source.package_version)
    elif command == "scripts" and len(args) == 1:
        write_scripts(source, args[0])
    elif command == "manifest" and len(args) == 2:
        write(args[1], assembly_manifest(source, arch_of(args[0])))
    elif command == "host-manifest" and len(args) == 3:
        write(args[2], host_manifest(source, arch_of(args[0]), args[1]))
    elif command == "package" and len(args) in (4, 5):
        if len(args) == 5:  # another version of the same package, as the upgrade test installs first
            if not re.fullmatch(r"\d+\.\d+\.\d+(\.\d+)?", args[4]):
                fail(f"version {args[4]}: expected three or four numbers")
            source.version = args[4]
        package(source, arch_of(args[0]), args[1], args[2], args[3])
    else:
        fail(__doc__)


if __name__ == "__main__":
    main(sys.argv)
