#!/usr/bin/env bash
# Per-user registration: regsvr32 /n /i:user writes the keys of DllRegisterServer below
# HKCU\Software\Classes and the type library for the user, nothing below the machine's
# classes; regsvr32 /u /n /i:user takes all of it away. DllInstall refuses any command line
# but none, empty or "user" (in any letter case) with E_INVALIDARG and writes nothing.
source "$(dirname "$0")/common.sh" "$1"
tarnix_session
dll=$(tarnix_winpath "$build/Tarnix.dll")
user='HKCU\Software\Classes'
nothing_registered "before per-user registration"

user_keys_are_the_registration() { # when
  local entry c id
  for entry in $tarnix_classes; do
    c=${entry%%:*} id=${entry#*:}
    same_keys "$1: keys of $c below $user" "$(expected_class_keys "$user" "$c" "$id" "$dll")" \
      "$(actual_class_keys "$user" "$c" "$id")"
  done
  actual_typelib_keys "$user" | grep -qxF "$(reg_long_root "$user")\\TypeLib\\{$tarnix_libid}\\1.0\\0\\$platform|(Default)|REG_SZ|$dll" ||
    fail "$1: type library not registered for the user ($platform)"
  # Wine's type-library registration also writes the interfaces of the other view, and for
  # that view it writes below the machine's classes whatever the root: that much is left to it.
  local machine other=/reg:64
  [ "$view" = /reg:64 ] && other=/reg:32
  machine=$(registered_leftovers 'HKLM\Software\Classes' "$view"
    registered_leftovers 'HKLM\Software\Classes' "$other" | grep -v '\\Interface\\')
  [ -z "$machine" ] || { fail "$1: keys below HKLM\\Software\\Classes"; printf '%s\n' "$machine"; }
}

wine regsvr32 /s /n /i:user "$dll" </dev/null || fail "regsvr32 /n /i:user failed"
user_keys_are_the_registration "registered for the user"

# This runtime resolves classes through HKCR; where HKCR shows the user's classes, a script
# client must be able to use them.
if wine reg query 'HKCR\Tarnix.Data' $view >/dev/null 2>&1; then
  script_client "registered for the user"
else
  echo "SKIP script client: this runtime's HKEY_CLASSES_ROOT shows no class of HKCU\\Software\\Classes"
fi

# Command lines that are neither none, empty nor "user": refused, for both directions, and
# the user's registration is left as it was.
bad=("users" "user " " user" "machine" "/i:user" "user,machine" "usér")
for direction in install uninstall; do
  out=$("$winrun" "$build/dll_install.exe" $direction "${bad[@]}" </dev/null 2>&1 | tr -d '\r')
  [ "$(printf '%s\n' "$out" | grep -cx 0x80070057)" -eq ${#bad[@]} ] ||
    fail "DllInstall($direction) of bad command lines: $out"
done
user_keys_are_the_registration "after refused command lines"

wine regsvr32 /s /u /n /i:user "$dll" </dev/null || fail "regsvr32 /u /n /i:user failed"
nothing_registered "unregistered for the user"

# "user" in any letter case; none and empty are the machine's registration.
check_install() { # direction command-line
  local out
  out=$("$winrun" "$build/dll_install.exe" "$1" "$2" </dev/null 2>&1 | tr -d '\r')
  [ "$out" = 0x00000000 ] || fail "DllInstall($1, \"$2\"): $out"
}
# These take the paths checked in full above: one class shows which of them ran.
data=${tarnix_classes%% *}
data_id=${data#*:}
check_install install USER
same_keys "DllInstall(TRUE, \"USER\"): keys of Data below $user" "$(expected_class_keys "$user" Data "$data_id" "$dll")" \
  "$(actual_class_keys "$user" Data "$data_id")"
[ -z "$(actual_class_keys HKCR Data "$data_id")" ] || fail "DllInstall(TRUE, \"USER\") registered Data for the machine"
check_install uninstall User
nothing_registered "after DllInstall(FALSE, \"User\")"
check_install install ""
same_keys "DllInstall(TRUE, \"\"): keys of Data" "$(expected_class_keys HKCR Data "$data_id" "$dll")" \
  "$(actual_class_keys HKCR Data "$data_id")"
check_install uninstall -
nothing_registered "after DllInstall(FALSE, none)"

verdict "per-user registration"
