#!/bin/bash
# The version script against the header: the tree and the built library pass; a call added to
# the header without its node, a node naming a call the header lacks, a call in two nodes and
# a pattern in place of names each fail, naming the call.
set -euo pipefail
source=$1
library=$2
check="python3 $source/cmake/symbol_map.py"
header=$source/include/tarnix/tarnix.h
map=$source/cmake/libtarnix.map
work=$(mktemp -d /tmp/tarnix-symbols-XXXXXX)
trap 'rm -rf "$work"' EXIT

$check "$header" "$map" --library "$library"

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

sed 's|^TARNIX_1.1 {|&\n  global:\n    tarnix_gone_call;|' "$map" >"$work/gone.map"
fails "a name that is no call" "$header" "$work/gone.map" "tarnix_gone_call is in TARNIX_1.1 but is no call of the header"

sed 's|^TARNIX_1.1 {|&\n  global:\n    tarnix_version;|' "$map" >"$work/twice.map"
fails "a call in two nodes" "$header" "$work/twice.map" "tarnix_version is in TARNIX_1.0 and in TARNIX_1.1"

sed 's|^    tarnix_version;|    tarnix_v*;|' "$map" >"$work/pattern.map"
fails "a pattern" "$header" "$work/pattern.map" "tarnix_v*: a pattern"

# The added call in the node of this release passes.
sed 's|^TARNIX_1.1 {|&\n  global:\n    tarnix_added_call;|' "$map" >"$work/added.map"
$check "$work/added.h" "$work/added.map"
echo "the version script holds every call once"
