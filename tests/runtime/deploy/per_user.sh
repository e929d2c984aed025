#!/usr/bin/env bash
# Per-user registration: regsvr32 /n /i:user writes the keys of DllRegisterServer below
# HKCU\Software\Classes and the type library for the user, nothing below the machine's
# classes; copied where Windows would merge them, those keys serve a script client;
# regsvr32 /u /n /i:user takes all of it away. DllInstall refuses any command line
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

# Windows merges the user's classes into HKEY_CLASSES_ROOT; this runtime shows the machine's
# only. So the user's keys of the library, copied as they are below the machine's classes of
# this throwaway prefix, must serve a script client; the copies go again after it.
user_keys_serve_a_script_client() {
  local exported=$build/deploy/user-classes.reg merged=$build/deploy/merged-classes.reg keep entry key
  mkdir -p "$build/deploy" && rm -f "$exported" "$merged"
  wine reg export "$user" "$(tarnix_winpath "$exported")" /y $view </dev/null >/dev/null 2>&1 ||
    { fail "reg export $user"; return; }
  keep='\\Tarnix\.'"|$tarnix_libid"
  for entry in $tarnix_classes $tarnix_interfaces; do
    entry=${entry#*:}
    keep+="|${entry%%:*}"
  done
  # reg export writes UTF-16; the copy goes back the same way, its keys below the machine's classes.
  iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r' |
    awk -v keep="$keep" 'NR == 1 { print; next } /^\[/ { on = $0 ~ keep } on' |
    sed -e 's/^\[HKEY_CURRENT_USER\\Software\\Classes\\/[HKEY_LOCAL_MACHINE\\Software\\Classes\\/' -e 's/$/\r/' |
    iconv -f UTF-8 -t UTF-16 >"$merged"
  iconv -f UTF-16 -t UTF-8 "$merged" | grep -q '^\[HKEY_LOCAL_MACHINE' || { fail "nothing of the library in $exported"; return; }
  wine reg import "$(tarnix_winpath "$merged")" $view </dev/null >/dev/null 2>&1 || fail "reg import of the user's keys"
  wine reg query 'HKCR\Tarnix.Data' $view >/dev/null 2>&1 || fail "the user's keys are not below HKEY_CLASSES_ROOT"
  script_client "registered for the user, its classes merged"
  registered_leftovers "$user" "$view" | while read -r key; do
    wine reg delete "HKLM\\Software\\Classes\\${key#HKEY_CURRENT_USER\\Software\\Classes\\}" /f $view </dev/null >/dev/null 2>&1
  done
}
user_keys_serve_a_script_client
user_keys_are_the_registration "after the merged classes served a script client"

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
