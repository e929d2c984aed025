#!/bin/bash
# The version script against the header: the tree and the built library pass; a call added to
# the header without its node, a node naming a call the header lacks, a call in two nodes and
# a pattern in place of names each fail, naming the call. Then the promise of the nodes, with
# libraries of stubs: a program of a newer call is refused at start by an older library.
set -euo pipefail
source=$1
library=$2
check="python3 $source/cmake/symbol_map.py"
header=$source/include/tarnix/tarnix.h
map=$source/cmake/libtarnix.map
work=$(mktemp -d /tmp/tarnix-symbols-XXXXXX)
trap 'rm -rf "$work"' EXIT

$check "$header" "$map" --library "$library"

# into_newest NAME: the map with NAME added to the newest node, whether or not it names calls yet.
into_newest() {
  awk -v name="$1" '/^TARNIX_1.1 \{/ { node = 1; named = 0 } node && /^  global:/ { named = 1 }
    node && /^\} TARNIX_1.0;/ { if (!named) print "  global:"; print "    " name ";"; node = 0 } { print }' "$map"
}

# fails CASE HEADER MAP TEXT: the check refuses the pair and says TEXT.
fails() {
  if $check "$2" "$3" 2>"$work/err"; then
    echo "$1: the check passed" >&2
    exit 1
  fi
  grep -qF "$4" "$work/err" || { echo "$1: the check did not say '$4':" >&2; cat "$work/err" >&2; exit 1; }
}

sed 's|^#endif /\* TARNIX_TARNIX_H \*/|TARNIX_API int tarnix_added_call(void);\n&|' "$header" >"$work/added.h"
grep -q tarnix_added_call "$work/added.h"
fails "a call without its node" "$work/added.h" "$map" "tarnix_added_call is declared in the header but in no version node"

into_newest tarnix_gone_call >"$work/gone.map"
fails "a name that is no call" "$header" "$work/gone.map" "tarnix_gone_call is in TARNIX_1.1 but is no call of the header"

into_newest tarnix_version >"$work/twice.map"
fails "a call in two nodes" "$header" "$work/twice.map" "tarnix_version is in TARNIX_1.0 and in TARNIX_1.1"

sed 's|^    tarnix_version;|    tarnix_v*;|' "$map" >"$work/pattern.map"
fails "a pattern" "$header" "$work/pattern.map" "tarnix_v*: a pattern"

# The added call in the node of this release passes.
into_newest tarnix_added_call >"$work/added.map"
$check "$work/added.h" "$work/added.map"

# What the nodes are for, with libraries of stubs under the real script: a program that uses
# a call of the newer node is refused at start by a library of the older release, and one that
# uses only older calls runs with it.
mkdir "$work/old" "$work/new"
names=$(sed -n 's/^    \(tarnix_[a-z0-9_]*\);$/\1/p' "$map")
for name in $names; do printf 'int %s(void) { return 1; }\n' "$name"; done >"$work/stubs.c"
awk '/^TARNIX_1.1 \{/ { skip = 1 } !skip { print } /^\} TARNIX_1.0;/ { skip = 0 }' "$map" >"$work/release-1.0.map"
cc -shared -fPIC -o "$work/old/libtarnix.so.1" -Wl,-soname,libtarnix.so.1 -Wl,--version-script="$work/release-1.0.map" \
  "$work/stubs.c"
printf 'int tarnix_added_call(void) { return 2; }\n' | cat "$work/stubs.c" - >"$work/stubs-new.c"
cc -shared -fPIC -o "$work/new/libtarnix.so.1" -Wl,-soname,libtarnix.so.1 -Wl,--version-script="$work/added.map" \
  "$work/stubs-new.c"
ln -s libtarnix.so.1 "$work/new/libtarnix.so"
printf 'int tarnix_added_call(void);\nint main(void) { return tarnix_added_call() == 2 ? 0 : 1; }\n' >"$work/new_call.c"
printf 'int tarnix_version(void);\nint main(void) { return tarnix_version() == 1 ? 0 : 1; }\n' >"$work/old_call.c"
for program in new_call old_call; do
  cc -o "$work/$program" "$work/$program.c" -L"$work/new" -ltarnix
  LD_LIBRARY_PATH=$work/new "$work/$program" || { echo "$program fails with the library it was built with" >&2; exit 1; }
done
LD_LIBRARY_PATH=$work/old "$work/old_call" || { echo "a program of older calls fails with the older library" >&2; exit 1; }
if LD_LIBRARY_PATH=$work/old "$work/new_call" 2>"$work/refused"; then
  echo "a program of a newer call ran with the older library" >&2
  exit 1
fi
grep -q "version .TARNIX_1.1' not found" "$work/refused" || { cat "$work/refused" >&2; exit 1; }
echo "refused at start: $(cat "$work/refused")"
echo "the version script holds every call once"
