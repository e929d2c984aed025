#!/usr/bin/env python3
"""Checks a finished .tlb before it is embedded: the library's identity, every import
entry, and that every interface derives from IDispatch.

A broken import entry is not caught by the compiler or by registration: the library loads,
and only marshalling or a walk up an interface's bases finds a record without a GUID.
Usage: check_typelib.py FILE LIBID
"""
import struct
import sys
import uuid

IID_IDISPATCH = uuid.UUID("00020400-0000-0000-C000-000000000046")
TKIND_INTERFACE, TKIND_DISPATCH = 3, 4
IMPINFO_OFFSET_IS_GUID = 0x10000
SEGMENTS = ("typeinfo impinfo impfiles reftab guidhash guid namehash name string typdesc "
            "arraydesc custdata cdguids res0e res0f").split()
GUID_ENTRY, IMPINFO, TYPEINFO = 24, 12, 0x64


class Library:
    def __init__(self, data):
        self.data = data
        if data[:4] != b"MSFT":
            raise ValueError("not a type library")
        header = struct.unpack_from("<21i", data, 0)
        self.posguid, varflags, count = header[2], header[5], header[8]
        self.dispatchpos, self.imports = header[19], header[20]
        at = 0x54 + (4 if varflags & 0x100 else 0)
        self.typeinfo_offsets = struct.unpack_from(f"<{count}i", data, at)
        at += 4 * count
        self.segments = {name: struct.unpack_from("<2i", data, at + 16 * i) for i, name in enumerate(SEGMENTS)}

    def guid(self, offset):
        """The GUID at a GUID-table offset, or None when the offset is no entry's."""
        start, length = self.segments["guid"]
        if offset < 0 or offset % GUID_ENTRY or offset + GUID_ENTRY > length:
            return None
        return uuid.UUID(bytes_le=bytes(self.data[start + offset:start + offset + 16]))

    def import_entries(self):
        start, length = self.segments["impinfo"]
        for offset in range(0, length, IMPINFO):
            yield offset, struct.unpack_from("<3i", self.data, start + offset)

    def typeinfos(self):
        start = self.segments["typeinfo"][0]
        for offset in self.typeinfo_offsets:
            fields = struct.unpack_from("<19i2h5i", self.data, start + offset)
            kind, posguid, name, base = fields[0] & 0xF, fields[11], fields[13], fields[22]
            yield offset, kind, posguid, self.name(name), base

    def name(self, offset):
        start = self.segments["name"][0] + offset
        return self.data[start + 12:start + 12 + self.data[start + 8]].decode("ascii", "replace")

    def resolve(self, href):
        """The GUID a type reference leads to: an import entry's, or a local type's."""
        if href & 1:
            offset = href & ~3
            for at, (flags, _, oguid) in self.import_entries():
                if at == offset:
                    return self.guid(oguid) if flags & IMPINFO_OFFSET_IS_GUID else None
            return None
        for offset, _, posguid, _, _ in self.typeinfos():
            if offset == href:
                return self.guid(posguid)
        return None


def problems(library, libid):
    if library.guid(library.posguid) != libid:
        yield f"the library's GUID is {library.guid(library.posguid)}, not {libid}"
    entries = list(library.import_entries())
    if len(entries) != library.imports:
        yield f"the header counts {library.imports} import entries, the table holds {len(entries)}"
    for offset, (flags, _, oguid) in entries:
        if flags & IMPINFO_OFFSET_IS_GUID and library.guid(oguid) is None:
            yield f"import entry {offset} has GUID offset {oguid}"
    if library.resolve(library.dispatchpos) != IID_IDISPATCH:
        yield f"the header's IDispatch reference {library.dispatchpos:#x} does not lead to IDispatch"
    interfaces = 0
    for _, kind, _, name, base in library.typeinfos():
        if kind not in (TKIND_INTERFACE, TKIND_DISPATCH):
            continue
        interfaces += 1
        # A pure dispinterface names no base of its own: it has the library's IDispatch.
        href = library.dispatchpos if kind == TKIND_DISPATCH and base == -1 else base
        if library.resolve(href) != IID_IDISPATCH:
            yield f"{name} derives from {library.resolve(href)} (reference {href:#x}), not IDispatch"
    if interfaces == 0:
        yield "no interface found"


def main():
    path, libid = sys.argv[1], uuid.UUID(sys.argv[2])
    found = list(problems(Library(bytearray(open(path, "rb").read())), libid))
    for problem in found:
        print(f"{path}: {problem}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
