#!/bin/bash
# The public header compiles clean in every language mode a program of the C API may use:
# C89 to C17 and C++98 to C++20, under -Wall -Wextra -pedantic -Werror.
set -euo pipefail
cc=$1
cxx=$2
include=$3
work=$(mktemp -d /tmp/tarnix-header-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Every declaration is compiled; the program also takes the enumerators and a call's address.
cat >"$work/program.c" <<'PROGRAM'
#include <tarnix/tarnix.h>
int main(void) {
    enum tarnix_return result = TARNIX_ERR_TIMEOUT;
    enum tarnix_port_field field = TARNIX_FIELD_DRIVER;
    const char* (*version)(void) = tarnix_version;
    return (int)result + (int)field + (version == 0);
}
PROGRAM
cp "$work/program.c" "$work/program.cpp"

failed=0
for mode in c89 c99 c11 c17; do
  "$cc" -std=$mode -Wall -Wextra -pedantic -Werror -Wstrict-prototypes -I"$include" -c "$work/program.c" \
    -o "$work/program.o" || { echo "not clean as $mode" >&2; failed=1; }
done
for mode in c++98 c++11 c++14 c++17 c++20; do
  "$cxx" -std=$mode -Wall -Wextra -pedantic -Werror -I"$include" -c "$work/program.cpp" -o "$work/program.o" ||
    { echo "not clean as $mode" >&2; failed=1; }
done
[ $failed = 0 ] && echo "the header is clean in every mode"
exit $failed
