#!/bin/bash
# make docs' generator: the tree's reference names every call, interface and Python name; an
# undocumented call, struct member, IDL method or Python function each fails it, named.
set -euo pipefail
source=$1
generator="python3 $source/cmake/api_reference.py"
work=$(mktemp -d /tmp/tarnix-docs-XXXXXX)
trap 'rm -rf "$work"' EXIT
header=$source/include/tarnix/tarnix.h
idl=$source/resources/tarnix.idl

$generator "$header" "$idl" "$source/python" "$work/html" >/dev/null
for name in tarnix_port_open_device tarnix_probe_finding received_count ISerialPort ValidateIsVarnokCable \
  SerialPort Serial readline list_ports; do
  grep -q ">$name\b\|<code>$name\b" "$work/html/index.html" || { echo "the reference lacks $name" >&2; exit 1; }
done

# fails CASE TEXT HEADER IDL PYTHON: the generator refuses and names TEXT.
fails() {
  if $generator "$3" "$4" "$5" "$work/bad" >/dev/null 2>"$work/err"; then
    echo "$1: the generator passed" >&2
    exit 1
  fi
  grep -qF "undocumented: $2" "$work/err" || { echo "$1: it did not name $2:" >&2; cat "$work/err" >&2; exit 1; }
}

sed 's|^#ifdef __cplusplus$|TARNIX_API int tarnix_bare_call(void);\n\n&|' "$header" | sed '0,/^#ifdef __cplusplus$/!b' >"$work/call.h"
awk '/^#ifdef __cplusplus$/ && ++n == 2 { print "TARNIX_API int tarnix_bare_call(void);\n" } { print }' "$header" >"$work/call.h"
fails "a call without its text" "tarnix.h: call tarnix_bare_call" "$work/call.h" "$idl" "$source/python"

sed 's|^    uint8_t received\[19\];.*|    uint8_t received[19];|' "$header" >"$work/member.h"
fails "a member without its text" "tarnix.h: member received of struct tarnix_probe_finding" "$work/member.h" "$idl" \
  "$source/python"

awk '/HRESULT PurgeComm\(\);/ { print; print "    [id(18)]"; print "    HRESULT BareMethod();"; next } { print }' "$idl" \
  >"$work/method.idl"
fails "an IDL method without its text" "tarnix.idl: method ISerialPort.BareMethod" "$header" "$work/method.idl" \
  "$source/python"

cp -r "$source/python" "$work/python"
printf '\n\ndef bare_function() -> None:\n    pass\n\n\n__all__.append("bare_function")\n' >>"$work/python/tarnix/__init__.py"
fails "a Python name without its docstring" "tarnix (Python): bare_function" "$header" "$idl" "$work/python"
echo "every public name is documented, and a bare one fails"
