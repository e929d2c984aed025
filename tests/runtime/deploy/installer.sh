#!/usr/bin/env bash
# The installer package: msiexec /i over an older version of the package replaces it; the
# files are in their Common Files folder; the package's own Registry table wrote the keys
# that regsvr32 writes, key by key, with the type library's and the interfaces'; a script
# client of the build's bitness creates every class and calls it; msiexec /x takes away
# every file and key.
source "$(dirname "$0")/common.sh" "$1"
tarnix_session
shopt -s nullglob
packages=("$build"/Tarnix-*-"$arch".msi)
[ ${#packages[@]} -eq 1 ] || { echo "FAIL: expected one package Tarnix-<version>-$arch.msi in $build"; exit 1; }
msi=${packages[0]}
version=${msi##*/Tarnix-}
version=${version%-"$arch".msi}
nothing_registered "before installing"

if [ $arch = x64 ]; then common='C:\Program Files\Common Files'; else common='C:\Program Files (x86)\Common Files'; fi
folder="$common\\Tarnix"
unix_folder=$(winepath -u "$folder" 2>/dev/null)
module="$folder\\Tarnix.dll"
product_code() { grep -o 'Product Id="{[0-9A-F-]*}"' "$1" | grep -o '{.*}'; }
uninstall_key() { # product code: the installed product's entry, in whichever view the runtime keeps it
  local v
  for v in /reg:32 /reg:64; do
    wine reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v DisplayVersion $v 2>/dev/null |
      tr -d '\r' | awk '/DisplayVersion/ { print $3 }'
  done | head -n 1
}

# An older version of the same package, made from the same class table.
older=$build/deploy/older
rm -rf "$older"
python3 "$here/../../../cmake/classes.py" "$here/../../.." wxs $arch "$build" "$older/Tarnix.wxs" 1.0.0.0 &&
  (cd "$older" && wixl -a $arch -o "$older/Tarnix-old.msi" Tarnix.wxs) || fail "cannot build the older package"
old_code=$(product_code "$older/Tarnix.wxs")
new_code=$(product_code "$build/generated/Tarnix.wxs")
[ -n "$old_code" ] && [ -n "$new_code" ] && [ "$old_code" != "$new_code" ] || fail "product codes: '$old_code' '$new_code'"

wine msiexec /i "$(tarnix_winpath "$older/Tarnix-old.msi")" /qn </dev/null || fail "msiexec /i of the older package failed"
[ "$(uninstall_key "$old_code")" = 1.0.0.0 ] || fail "the older package is not installed"
wine msiexec /i "$(tarnix_winpath "$msi")" /qn </dev/null || fail "msiexec /i $(basename "$msi") failed"
[ -z "$(uninstall_key "$old_code")" ] || fail "the older package is still installed after the upgrade"
[ "$(uninstall_key "$new_code")" = "$version" ] || fail "version $version is not installed"

# The files, as the build made them.
for file in Tarnix.dll generated/tarnix_h.h generated/tarnix_i.c generated/tarnix.tlb; do
  cmp -s "$build/$file" "$unix_folder/${file##*/}" || fail "$folder\\${file##*/} is not the build's ${file##*/}"
done

# The keys, as regsvr32 and the type library's registration write them; the package gives
# the library's folder with its closing backslash, as installer folders are.
for entry in $tarnix_classes; do
  c=${entry%%:*} id=${entry#*:}
  same_keys "installed: keys of $c" "$(expected_class_keys HKCR "$c" "$id" "$module")" "$(actual_class_keys HKCR "$c" "$id")"
done
same_keys "installed: type library keys" "$(expected_typelib_keys HKCR $platform "$module" "$folder\\" 0)" \
  "$(actual_typelib_keys HKCR)"
same_keys "installed: interface keys" "$(expected_interface_keys HKCR)" "$(actual_interface_keys HKCR)"

script_client "installed"

wine msiexec /x "$(tarnix_winpath "$msi")" /qn </dev/null || fail "msiexec /x failed"
[ ! -e "$unix_folder" ] || fail "$folder remains: $(ls "$unix_folder")"
[ -z "$(uninstall_key "$new_code")" ] || fail "the package is still installed"
nothing_registered "after uninstalling"

verdict "installer package"
