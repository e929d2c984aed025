#!/usr/bin/env bash
# Script hosts program a radio: each .vbs and .js under tests/runtime/radio_scripts runs in
# cscript of the build's bitness against COM3, a virtual serial pair whose far end is a radio
# holding a 1 KiB image (serialpeers/peer.py radio 1024), with the cable's CTS and DSR from the
# lines library. A script passes when it exits 0 and its last line is "OK" (Wine's cscript
# exits 0 on a script error). Every other port fails at once.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
source "$here/../../support/serialpeers/pairs.sh"
tarnix_session "$build/Tarnix.dll"
tarnix_script_host "$build/Tarnix.dll"
export TARNIX_SCRIPT_HOST=$cscript

dir=$build/radio_scripts
rm -rf "$dir"
serial_begin "$dir"
trap serial_end EXIT

passed=0 failed=0
for script in "$here"/radio_scripts/*.vbs "$here"/radio_scripts/*.js; do
  [ -e "$script" ] || continue
  # A radio of its own for each script, so that none reads what another left queued.
  serial_map 3 "radio 1024" || { failed=$((failed + 1)); continue; }
  serial_only
  # shellcheck disable=SC2046 # the assignments are words of their own
  out=$(env $(serial_cable 3) "$loader" "$cscript" //nologo "$(tarnix_winpath "$script")" </dev/null 2>&1)
  rc=$?
  serial_end
  out=$(printf '%s' "$out" | tr -d '\r')
  if [ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = "OK" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s (exit %s)\n%s\n' "$(basename "$script")" "$rc" "$out"
  fi
done
echo "radio scripts: $passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
