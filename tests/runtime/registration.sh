#!/usr/bin/env bash
# regsvr32 on the real runtime: registering writes exactly the class keys, registering
# twice leaves the same keys, unregistering removes them and leaves CLSID in place.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
tarnix_session
dll=$build/Tarnix.dll
winpath=$(tarnix_winpath "$dll")
if file -b "$dll" | grep -q x86-64; then view=/reg:64 kind=win64; else view=/reg:32 kind=win32; fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

source "$here/lib/registry.sh"
actual() { actual_class_keys HKCR "$1" "$2"; }

check_registered() {
  for entry in $tarnix_classes; do
    c=${entry%%:*} id=${entry#*:}
    diff <(expected_class_keys HKCR "$c" "$id" "$winpath") <(actual "$c" "$id") >/tmp/tarnix-reg-diff.$$ ||
      { fail "$1: keys of $c differ (expected < > actual)"; cat /tmp/tarnix-reg-diff.$$; }
  done
  local tlb
  tlb=$(wine reg query "HKCR\\TypeLib\\{8F22A8B7-B9CB-4B2E-BE68-379AEF3AC844}\\1.0\\0\\$kind" $view 2>/dev/null | tr -d '\r')
  printf '%s' "$tlb" | grep -qF "$winpath" || fail "$1: type library not registered for $kind"
}

wine regsvr32 /s /u "$winpath" </dev/null
for entry in $tarnix_classes; do
  c=${entry%%:*} id=${entry#*:}
  [ -z "$(actual "$c" "$id")" ] || fail "unregistered: keys of $c remain"
done

wine regsvr32 /s "$winpath" </dev/null || fail "regsvr32 failed"
check_registered "registered once"
# Leftovers of an older registration go with the second one.
wine reg add "HKCR\\CLSID\\{1D3F652A-5DA9-4073-8C6B-4902954F4EC2}\\LocalServer32" /ve /d stale /f $view >/dev/null 2>&1
wine regsvr32 /s "$winpath" </dev/null || fail "second regsvr32 failed"
check_registered "registered twice"

wine regsvr32 /s /u "$winpath" </dev/null || fail "regsvr32 /u failed"
for entry in $tarnix_classes; do
  c=${entry%%:*} id=${entry#*:}
  [ -z "$(actual "$c" "$id")" ] || fail "after unregistering: keys of $c remain"
done
wine reg query 'HKCR\CLSID' $view >/dev/null 2>&1 || fail "CLSID itself was deleted"
wine reg query "HKCR\\TypeLib\\{8F22A8B7-B9CB-4B2E-BE68-379AEF3AC844}\\1.0\\0\\$kind" $view >/dev/null 2>&1 &&
  fail "type library still registered for $kind"

# Leave the library registered for the tests that follow.
wine regsvr32 /s "$winpath" </dev/null
rm -f /tmp/tarnix-reg-diff.$$
echo "registration ($kind): $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[ $failures -eq 0 ]
