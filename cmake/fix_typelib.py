#!/usr/bin/env python3
"""Puts the type library's own identity back into a widl-built .tlb.

widl writes the library's GUID with a wrong last byte when the library declares a
dispinterface. The first 15 bytes are right, so the stored GUID is found by them and
mended; the build fails if the finished file does not hold the expected LIBID.
"""
import sys
import uuid

path, libid = sys.argv[1], uuid.UUID(sys.argv[2]).bytes_le
data = bytearray(open(path, "rb").read())
if data.find(libid) < 0:
    at = data.find(libid[:15])
    if at < 0:
        sys.exit(f"{path}: LIBID {sys.argv[2]} not found")
    data[at + 15] = libid[15]
    open(path, "wb").write(data)
if data.find(libid) < 0:
    sys.exit(f"{path}: LIBID check failed")
