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
  tlb=$(wine reg query "HKCR\\TypeLib\\{$tarnix_libid}\\1.0\\0\\$kind" $view 2>/dev/null | tr -d '\r')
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
wine reg query "HKCR\\TypeLib\\{$tarnix_libid}\\1.0\\0\\$kind" $view >/dev/null 2>&1 &&
  fail "type library still registered for $kind"

# From a folder named outside the ANSI code page, and from one whose path is longer than
# MAX_PATH: the class keys name a path that leads to the library (the long one by its short
# form), and a script client of the build's bitness creates an object through them. reg.exe
# writes its output in the console's code page, 437.
export LC_ALL=C.UTF-8
# The 32-bit regsvr32 hands a 64-bit library's path on in a buffer of MAX_PATH: the 64-bit
# one is started itself.
if [ $kind = win64 ]; then
  loader=/usr/lib/wine/wine64 system='C:\windows\system32'
else
  loader=wine system='C:\windows\syswow64'
fi
client=$build/registration-client.vbs
printf '%s\r\n' 'WScript.Echo CreateObject("Tarnix.Data").GetHeader(1)' >"$client"
server_of() {
  wine reg query 'HKCR\CLSID\{1D3F652A-5DA9-4073-8C6B-4902954F4EC2}\InprocServer32' /ve $view 2>/dev/null |
    iconv -f CP437 -t UTF-8 | tr -d '\r' | sed -n 's/.*REG_SZ *//p'
}
register_from() {  # a folder below drive_c, a label
  local folder=$WINEPREFIX/drive_c/$1 path server out
  path='C:\'$(printf '%s' "$1" | tr / '\\')'\Tarnix.dll'
  rm -rf "$WINEPREFIX/drive_c/${1%%/*}"
  mkdir -p "$folder" && cp "$dll" "$folder/"
  "$loader" "$system\\regsvr32.exe" /s "$path" </dev/null || { fail "$2: regsvr32 failed"; return; }
  server=$(server_of)
  if [ ${#path} -lt 260 ]; then
    [ "$server" = "$path" ] || fail "$2: InprocServer32 is [$server], expected [$path]"
  else
    [ -n "$server" ] && [ ${#server} -lt 260 ] || fail "$2: InprocServer32 is [$server]"
  fi
  out=$("$loader" "$system\\cscript.exe" //nologo "$(tarnix_winpath "$client")" </dev/null 2>&1 | tr -d '\r')
  [ "$out" = "$(printf 'Receive\nFrequency')" ] || fail "$2: the script client got [$out]"
  "$loader" "$system\\regsvr32.exe" /s /u "$path" </dev/null
  rm -rf "$WINEPREFIX/drive_c/${1%%/*}"
}
register_from 'Ωmega' "a folder named outside the code page"
register_from "$(printf 'folder-of-a-long-path-%02d/' $(seq 1 12) | sed 's,/$,,')" "a path longer than MAX_PATH"
rm -f "$client"

# Leave the library registered for the tests that follow.
wine regsvr32 /s "$winpath" </dev/null
rm -f /tmp/tarnix-reg-diff.$$
echo "registration ($kind): $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[ $failures -eq 0 ]
