#!/usr/bin/env bash
# Late-bound clients: every .vbs and .js under tests/runtime/scripts runs in cscript of
# the build's bitness. Wine's cscript exits 0 on a script error, so a script passes only
# when it exits 0 and its last line of output is "OK". `wine` is the 32-bit loader: it
# would open system32's cscript through the 32-bit redirection, so the 64-bit host starts
# with the 64-bit loader. The scripts learn which host they should be in from
# TARNIX_SCRIPT_HOST and check WScript.FullName against it.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
tarnix_session "$build/Tarnix.dll"
tarnix_script_host "$build/Tarnix.dll"
export TARNIX_SCRIPT_HOST=$cscript
passed=0 failed=0
for script in "$here"/scripts/*.vbs "$here"/scripts/*.js; do
  [ -e "$script" ] || continue
  out=$("$loader" "$cscript" //nologo "$(tarnix_winpath "$script")" </dev/null 2>&1)
  rc=$?
  out=$(printf '%s' "$out" | tr -d '\r')
  if [ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = "OK" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s (exit %s)\n%s\n' "$(basename "$script")" "$rc" "$out"
  fi
done
echo "scripts: $passed passed, $failed failed"
[ $failed -eq 0 ] && [ $passed -gt 0 ]
