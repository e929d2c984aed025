#!/usr/bin/env bash
# both_packages.sh BUILD PACKAGE OTHER-BUILD: the 64-bit package and the 32-bit one (of the
# build OTHER-BUILD) in one 64-bit prefix, as a machine with hosts of both bitnesses has them.
# The program identifiers and the type library's version key are one key for both registry
# views; both packages author them in one shared component, so that removing either package,
# in either order, leaves the other one's keys whole and its script and compiled hosts
# working, and removing the last leaves nothing.
source "$(dirname "$0")/common.sh" "$1"
msi64=${2:?package}
other=${3:?32-bit build}
msi32=$other/Tarnix-$(package_version)-x86.msi
if [ $arch != x64 ] || [ ! -f "$msi32" ] || [ ! -f "$other/sxs_host.exe" ]; then
  echo "SKIP: needs the 64-bit build and the 32-bit build's package and host ($msi32)"
  exit $skipped
fi
tarnix_session
nothing_registered "before installing"

package_of() { if [ "$1" = x64 ]; then echo "$msi64"; else echo "$msi32"; fi; }
build_of() { if [ "$1" = x64 ]; then echo "$build"; else (cd "$other" && pwd); fi; }
module_of() { echo "$(installed_folder $1)\\Tarnix.dll"; }
install() { wine msiexec /i "$(tarnix_winpath "$(package_of $1)")" /qn </dev/null || fail "msiexec /i of the $1 package"; }
remove() { wine msiexec /x "$(tarnix_winpath "$(package_of $1)")" /qn </dev/null || fail "msiexec /x of the $1 package"; }

# Every key of one architecture's package, in its view, as the installer test checks them.
keys_whole() { # when arch
  local entry c id
  bitness $2
  for entry in $tarnix_classes; do
    c=${entry%%:*} id=${entry#*:}
    same_keys "$1: keys of $c ($2)" "$(expected_class_keys HKCR "$c" "$id" "$(module_of $2)")" \
      "$(actual_class_keys HKCR "$c" "$id")"
  done
  same_keys "$1: interface keys ($2)" "$(expected_interface_keys HKCR)" "$(actual_interface_keys HKCR)"
}

# The type library's keys, one key for both views, with the entries of the packages named.
typelib_whole() { # when arch...
  local when=$1 a
  shift
  same_keys "$when: type library keys" "$(for a in "$@"; do
    bitness $a
    expected_typelib_keys HKCR $platform "$(module_of $a)" "" 0
  done | sort -u)" "$(actual_typelib_keys HKCR)"
}

# The library of one architecture answers both its script host and its compiled host.
hosts_work() { # when arch
  bitness $2
  script_client "$1"
  compiled_client "$1" "$(build_of $2)" "$(module_of $2)"
}

gone() { # when arch
  [ ! -e "$(winepath -u "$(installed_folder $2)" 2>/dev/null)" ] || fail "$1: $(installed_folder $2) remains"
}

for order in "x86 x64" "x64 x86"; do
  read -r first second <<<"$order"
  install $first
  install $second
  when="both installed, $first first"
  keys_whole "$when" x86
  keys_whole "$when" x64
  typelib_whole "$when" x86 x64
  hosts_work "$when" x86
  hosts_work "$when" x64

  remove $first
  when="$first removed, $second kept"
  keys_whole "$when" $second
  typelib_whole "$when" $second
  hosts_work "$when" $second
  bitness $first
  compiled_client "$when" "$(build_of $first)" --unavailable
  gone "$when" $first

  remove $second
  when="$second removed last"
  gone "$when" x86
  gone "$when" x64
  nothing_registered "$when"
done

bitness $arch
verdict "both packages"
