#!/usr/bin/env bash
# regsvr32 on the real runtime: registering writes exactly the class keys, registering
# twice leaves the same keys, unregistering removes them and leaves CLSID in place.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
tarnix_session
dll=$build/Tarnix.dll
winpath=$(tarnix_winpath "$dll")
if file -b "$dll" | grep -q x86-64; then view=/reg:64 kind=win64; else view=/reg:32 kind=win32; fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One line per value: KEY|NAME|TYPE|DATA, keys without values as KEY|||.
dump() {
  wine reg query "$1" /s $view 2>/dev/null | tr -d '\r' | awk '
    /^HKEY_/ { if (key != "" && !had) print key "|||"; key = $0; had = 0; next }
    /^    / { sub(/^    /, ""); n = split($0, f, /    /); print key "|" f[1] "|" f[2] "|" f[3]; had = 1 }
    END { if (key != "" && !had) print key "|||" }' | sort
}

expected() { # class clsid
  local c=$1 id=$2 k="HKEY_CLASSES_ROOT\\CLSID\\{$2}"
  cat <<EOT | sort
HKEY_CLASSES_ROOT\\Tarnix.$c.1|(Default)|REG_SZ|$c Class
HKEY_CLASSES_ROOT\\Tarnix.$c.1\\CLSID|(Default)|REG_SZ|{$id}
HKEY_CLASSES_ROOT\\Tarnix.$c|(Default)|REG_SZ|$c Class
HKEY_CLASSES_ROOT\\Tarnix.$c\\CLSID|(Default)|REG_SZ|{$id}
HKEY_CLASSES_ROOT\\Tarnix.$c\\CurVer|(Default)|REG_SZ|Tarnix.$c.1
$k|(Default)|REG_SZ|$c Class
$k\\ProgID|(Default)|REG_SZ|Tarnix.$c.1
$k\\VersionIndependentProgID|(Default)|REG_SZ|Tarnix.$c
$k\\Programmable|||
$k\\InprocServer32|(Default)|REG_SZ|$winpath
$k\\InprocServer32|ThreadingModel|REG_SZ|Apartment
$k\\TypeLib|(Default)|REG_SZ|{8F22A8B7-B9CB-4B2E-BE68-379AEF3AC844}
EOT
}

classes="Data:1D3F652A-5DA9-4073-8C6B-4902954F4EC2 SerialPort:AC9E09DE-51EC-46AE-A6DF-54B657C34E08
CRegData:4A053B34-4BE1-4F1B-A7C5-708249F8436B AddFrequencyRange:899F450D-CAFC-4A21-83CE-CF61FEE64324"

actual() { # class clsid
  { dump "HKCR\\Tarnix.$1.1"; dump "HKCR\\Tarnix.$1"; dump "HKCR\\CLSID\\{$2}"; } | sort
}

check_registered() {
  for entry in $classes; do
    c=${entry%%:*} id=${entry#*:}
    diff <(expected "$c" "$id") <(actual "$c" "$id") >/tmp/tarnix-reg-diff.$$ ||
      { fail "$1: keys of $c differ (expected < > actual)"; cat /tmp/tarnix-reg-diff.$$; }
  done
  local tlb
  tlb=$(wine reg query "HKCR\\TypeLib\\{8F22A8B7-B9CB-4B2E-BE68-379AEF3AC844}\\1.0\\0\\$kind" $view 2>/dev/null | tr -d '\r')
  printf '%s' "$tlb" | grep -qF "$winpath" || fail "$1: type library not registered for $kind"
}

wine regsvr32 /s /u "$winpath" </dev/null
for entry in $classes; do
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
for entry in $classes; do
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
