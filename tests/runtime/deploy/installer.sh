#!/usr/bin/env bash
# installer.sh BUILD PACKAGE: the installer package. Its File table gives the library its
# version and language (and no hash, as a versioned file has none); a fourth version field
# that is not 0 fails the build of a package. msiexec /i over an older version of the package
# replaces it; the files are in their Common Files folder; the package's own Registry table
# wrote the keys that regsvr32 writes, key by key, with the type library's and the
# interfaces'; a script client and a compiled host of the build's bitness create every class
# and call it, the host also from another apartment; msiexec /x takes away every file and key.
source "$(dirname "$0")/common.sh" "$1"
msi=${2:?package}
tarnix_session
version=$(package_version)
[ "$(basename "$msi")" = "Tarnix-$version-$arch.msi" ] || fail "package $msi is not named for version $version"
nothing_registered "before installing"

folder=$(installed_folder $arch)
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

# The File table: the library's row carries the version of the file itself and the version
# block's language; the other files are unversioned and hashed.
file_row() { msiinfo export "$msi" File | tr -d '\r' | awk -F'\t' -v id="$1" '$1 == id { print $3 "|" $5 "|" $6 }'; }
# The version block's text ("3, 50, 3, 0"), which the resource compiler wrote from the same source.
dll_version=$(strings -el "$build/Tarnix.dll" | grep -A1 -x FileVersion | tail -n 1 | tr -d ' ' | tr , .)
[ "$(file_row TarnixDll)" = "Tarnix.dll|$dll_version|1033" ] ||
  fail "File row of Tarnix.dll: $(file_row TarnixDll), file version $dll_version"
for id in Header Guids TypeLibrary; do
  [ "$(file_row $id | cut -d'|' -f2,3)" = "|" ] || fail "File row of $id is versioned: $(file_row $id)"
done
hashed=$(msiinfo export "$msi" MsiFileHash | tr -d '\r' | tail -n +4 | cut -f1 | sort | tr '\n' ' ')
[ "$hashed" = "Guids Header TypeLibrary " ] || fail "MsiFileHash rows: $hashed"

# A package of a version that differs from another only in the fourth field would not replace
# it: no such package is built.
bad=$build/deploy/fourth-field
rm -rf "$bad" && mkdir -p "$bad"
out=$(/usr/bin/python3 "$source_dir/cmake/classes.py" "$source_dir" package $arch "$build" "$bad/Tarnix.wxs" "$bad/bad.msi" \
  "$version.1" 2>&1)
[ $? -ne 0 ] && [ ! -e "$bad/bad.msi" ] && grep -q "fourth field must be 0" <<<"$out" ||
  fail "a package of version $version.1 was built: $out"

# An older version of the same package (the build before this one in the same release line),
# made from the same class table.
IFS=. read -r major minor patch <<<"$version"
if [ "$patch" -gt 0 ]; then older_version=$major.$minor.$((patch - 1)); else older_version=$major.$((minor - 1)).9; fi
older=$build/deploy/older
rm -rf "$older" && mkdir -p "$older"
/usr/bin/python3 "$source_dir/cmake/classes.py" "$source_dir" package $arch "$build" "$older/Tarnix.wxs" "$older/Tarnix-old.msi" \
  "$older_version" || fail "cannot build the older package"
old_code=$(product_code "$older/Tarnix.wxs")
new_code=$(product_code "$build/generated/Tarnix.wxs")
[ -n "$old_code" ] && [ -n "$new_code" ] && [ "$old_code" != "$new_code" ] || fail "product codes: '$old_code' '$new_code'"

wine msiexec /i "$(tarnix_winpath "$older/Tarnix-old.msi")" /qn </dev/null || fail "msiexec /i of the older package failed"
[ "$(uninstall_key "$old_code")" = "$older_version" ] || fail "the older package is not installed"
wine msiexec /i "$(tarnix_winpath "$msi")" /qn </dev/null || fail "msiexec /i $(basename "$msi") failed"
[ -z "$(uninstall_key "$old_code")" ] || fail "the older package is still installed after the upgrade"
[ "$(uninstall_key "$new_code")" = "$version" ] || fail "version $version is not installed"

# The files, as the build made them.
for file in Tarnix.dll generated/tarnix_h.h generated/tarnix_i.c generated/tarnix.tlb; do
  cmp -s "$build/$file" "$unix_folder/${file##*/}" || fail "$folder\\${file##*/} is not the build's ${file##*/}"
done

# The keys, as regsvr32 and the type library's registration write them, but HELPDIR: the
# packages of both architectures share it, and it is empty.
for entry in $tarnix_classes; do
  c=${entry%%:*} id=${entry#*:}
  same_keys "installed: keys of $c" "$(expected_class_keys HKCR "$c" "$id" "$module")" "$(actual_class_keys HKCR "$c" "$id")"
done
same_keys "installed: type library keys" "$(expected_typelib_keys HKCR $platform "$module" "" 0)" \
  "$(actual_typelib_keys HKCR)"
same_keys "installed: interface keys" "$(expected_interface_keys HKCR)" "$(actual_interface_keys HKCR)"

script_client "installed"
compiled_client "installed" "$build" "$module"

wine msiexec /x "$(tarnix_winpath "$msi")" /qn </dev/null || fail "msiexec /x failed"
[ ! -e "$unix_folder" ] || fail "$folder remains: $(ls "$unix_folder")"
[ -z "$(uninstall_key "$new_code")" ] || fail "the package is still installed"
nothing_registered "after uninstalling"

verdict "installer package"
