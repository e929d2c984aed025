#!/usr/bin/env bash
# Settings seen from outside the library: two processes write the same settings key through
# CRegData at once, then reg.exe reads what they left, in the 32-bit and the 64-bit view of
# the registry alike (HKCU\Software is one key for both, so hosts of either build share it).
set -uo pipefail
build=${1:?build folder}
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
tarnix_session "$build/Tarnix.dll"
bits=32
file -b "$build/Tarnix.dll" | grep -q x86-64 && bits=64
radio="Tarnix Writers $bits"
key="HKCU\\Software\\Varnok\\$radio"
rounds=400
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

wine reg delete "$key" /f >/dev/null 2>&1
writer=$(tarnix_winpath "$build/settings_writer.exe")
wine "$writer" "$radio" A $rounds </dev/null & a=$!
wine "$writer" "$radio" B $rounds </dev/null & b=$!
wait $a || fail "writer A exited $?"
wait $b || fail "writer B exited $?"

last=$(printf '0x%x' $((rounds - 1)))
block_round=$(printf '%02X%02X' $(((rounds - 1) & 255)) $(((rounds - 1) >> 8)))
views=()
for view in 32 64; do
  out=$(wine reg query "$key\\Settings" /reg:$view </dev/null 2>&1 | tr -d '\r')
  views+=("$out")
  expect() {  # name, type, data as reg.exe shows them
    printf '%s\n' "$out" | grep -qxE "    $1    $2    $3" || fail "/reg:$view: no $1 $2 $3 in:"$'\n'"$out"
  }
  expect LastFile REG_SZ 'a\.dat'
  expect Number REG_DWORD 0x7
  expect Block REG_BINARY 0102030405060708
  expect Count-A REG_DWORD "$last"
  expect Count-B REG_DWORD "$last"
  expect Block-A REG_BINARY "${block_round}A541"
  expect Block-B REG_BINARY "${block_round}A542"
  expect Done-A REG_SZ yes
  expect Done-B REG_SZ yes
  expect Shared REG_SZ "[AB]-$((rounds - 1))"
  [ "$(printf '%s\n' "$out" | grep -c REG_)" -eq 10 ] || fail "/reg:$view: other values in:"$'\n'"$out"
done
[ "${views[0]}" = "${views[1]}" ] || fail "the 32-bit and 64-bit views differ"

wine reg delete "$key" /f >/dev/null 2>&1
[ $failed -eq 0 ] && echo "settings: two writers, $rounds rounds each, both registry views agree"
[ $failed -eq 0 ]
