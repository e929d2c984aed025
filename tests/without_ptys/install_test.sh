#!/bin/bash
# Installs the build into a fresh prefix, runs the installed tool, and builds and runs a C
# program of the API with nothing but pkg-config's flags.
set -euo pipefail
build=$1
program=$2
prefix=$(mktemp -d /tmp/tarnix-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name tarnix.pc)
for file in "$prefix/bin/tarnix" "$prefix/include/tarnix/tarnix.h" "$pc" "$prefix/share/man/man1/tarnix.1" \
  "$prefix/share/bash-completion/completions/tarnix"; do
  [ -e "$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
ls "$(dirname "$(dirname "$pc")")"/libtarnix.so* >/dev/null

# Installed stripped: no debugging information, no symbol table beyond the dynamic one.
library=$(readlink -f "$(dirname "$(dirname "$pc")")/libtarnix.so")
if readelf -S "$library" | grep -Eq '\.debug_info|\.symtab'; then
  echo "not stripped: $library" >&2
  exit 1
fi

# The tool finds its library from where it lies.
[ "$("$prefix/bin/tarnix" code power High)" = 2 ] || { echo "the installed tool failed" >&2; exit 1; }

export PKG_CONFIG_PATH=$(dirname "$pc")
[ "$(pkg-config --modversion tarnix)" != "" ]
cc -std=c99 -Wall -Werror $(pkg-config --cflags tarnix) -o "$prefix/capi_test" "$program" $(pkg-config --libs tarnix)
LD_LIBRARY_PATH=$(pkg-config --variable=libdir tarnix) "$prefix/capi_test"
echo "installed and used from $prefix"
