# Sourced by the deployment tests of one build. They share the build's own prefix,
# <build>/wine-deploy, which prefix.sh makes anew before them, and each starts and ends with
# nothing of the library registered. Gives $build, $here, $source_dir, $arch (x86 or x64),
# and for the bitness chosen by `bitness` (at first the build's): $view and $platform (the
# registry view and type-library platform), $winrun (the loader) and $cscript (the script host).
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../../.." && pwd)
export TARNIX_WINEPREFIX=$build/wine-deploy
source "$source_dir/scripts/wine-env"
source "$here/../lib/registry.sh"
# ctest's SKIP_RETURN_CODE of the deployment tests: for a check that cannot run here.
skipped=77

bitness() { # x86 or x64
  if [ "$1" = x64 ]; then
    view=/reg:64 platform=win64 winrun=/usr/lib/wine/wine64 cscript='C:\windows\system32\cscript.exe'
  else
    view=/reg:32 platform=win32 winrun=wine cscript='C:\windows\syswow64\cscript.exe'
  fi
}
if file -b "$build/Tarnix.dll" | grep -q x86-64; then arch=x64; else arch=x86; fi
bitness $arch
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The package's version, as the build names its package.
package_version() { /usr/bin/python3 "$source_dir/cmake/classes.py" "$source_dir" version; }

# Where a package of an architecture installs the library.
installed_folder() { # x86 or x64
  if [ "$1" = x64 ]; then echo 'C:\Program Files\Common Files\Tarnix'; else echo 'C:\Program Files (x86)\Common Files\Tarnix'; fi
}

# Fails for every key of the library below the machine's or the user's classes.
nothing_registered() { # when
  local left
  left=$(registered_leftovers HKCR; registered_leftovers 'HKCU\Software\Classes')
  [ -z "$left" ] || { fail "$1: keys of the library are registered"; printf '%s\n' "$left" | head -20; }
}

# Compares what a test expects with what the registry holds, showing the difference.
same_keys() { # what expected actual
  local difference
  difference=$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$3")) ||
    { fail "$1 (expected < > actual)"; printf '%s\n' "$difference"; }
}

# classes.vbs in the script host of the chosen bitness, its dialogs answered by press_button.
script_client() { # what
  local out rc
  "$winrun" "$build/press_button.exe" Dialog 1 2 </dev/null >/dev/null 2>&1 &
  local presser=$!
  out=$("$winrun" "$cscript" //nologo "$(tarnix_winpath "$here/classes.vbs")" </dev/null 2>&1 | tr -d '\r')
  rc=$?
  wait $presser || fail "$1: the add-range dialogs did not show"
  [ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = OK ] || fail "$1 ($platform): script client: $out"
}

# A compiled host of the chosen bitness (sxs_host of the build given, copied to a folder of
# its own without its manifest) uses the registered library, which must be the one named;
# with "--unavailable" it finds no class.
compiled_client() { # what host-build library|--unavailable
  local folder=$build/deploy/host-$platform out rc
  rm -rf "$folder" && mkdir -p "$folder" && cp "$2/sxs_host.exe" "$folder/"
  if [ "$3" = --unavailable ]; then
    out=$("$winrun" "$folder/sxs_host.exe" --unavailable </dev/null 2>&1 | tr -d '\r')
    rc=$?
    [ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | grep -c 'CoCreateInstance 0x80040154')" -eq 4 ] ||
      fail "$1 ($platform): classes are not 'class not registered' (exit $rc): $out"
    return
  fi
  out=$("$winrun" "$folder/sxs_host.exe" --library "$3" </dev/null 2>&1 | tr -d '\r')
  rc=$?
  [ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = OK ] || fail "$1 ($platform): compiled host (exit $rc): $out"
}

# Under Wine, marshalling an interface in a registration-free run registers the type library
# machine-wide (its TypeLib key and the Interface keys, in both views) from the library beside
# the host: the runtime's doing, which Windows does not do. Checks it is no more than that,
# and takes it away.
forget_marshalling_registration() { # when library
  local left allowed entry key v
  allowed="HKEY_CLASSES_ROOT\\TypeLib\\{$tarnix_libid}"
  for entry in $tarnix_interfaces; do
    entry=${entry#*:}
    allowed+=$'\n'"HKEY_CLASSES_ROOT\\Interface\\{${entry%%:*}}"
  done
  left=$(registered_leftovers HKCR | grep -vxF "$allowed")
  [ -z "$left" ] || { fail "$1: registered beyond the type library"; printf '%s\n' "$left"; }
  reg_dump "HKCR\\TypeLib\\{$tarnix_libid}" | grep -F "\\0\\$platform|" | sed 's/|\\\\?\\/|/' |
    grep -vqxF "${allowed%%$'\n'*}\\1.0\\0\\$platform|(Default)|REG_SZ|$2" && fail "$1: the type library registered is not $2"
  for v in /reg:32 /reg:64; do
    for key in $allowed; do wine reg delete "$key" /f $v </dev/null >/dev/null 2>&1; done
  done
}

verdict() { # name
  echo "$1 ($arch): $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
  [ $failures -eq 0 ]
}
