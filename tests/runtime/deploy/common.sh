# Sourced by the deployment tests of one build. They share the build's own prefix,
# <build>/wine-deploy, which prefix.sh makes anew before them, and each starts and ends with
# nothing of the library registered. Gives $build, $here, $arch (x86 or x64), $view and
# $platform (the registry view and type-library platform of the build), $winrun (the loader
# of the build's bitness) and $cscript (the script host of that bitness).
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export TARNIX_WINEPREFIX=$build/wine-deploy
source "$here/../../../scripts/wine-env"
source "$here/../lib/registry.sh"
if file -b "$build/Tarnix.dll" | grep -q x86-64; then
  arch=x64 view=/reg:64 platform=win64 winrun=/usr/lib/wine/wine64 cscript='C:\windows\system32\cscript.exe'
else
  arch=x86 view=/reg:32 platform=win32 winrun=wine cscript='C:\windows\syswow64\cscript.exe'
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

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

# classes.vbs in the script host of the build's bitness, its dialogs answered by press_button.
script_client() { # what
  local out rc
  "$winrun" "$build/press_button.exe" Dialog 1 2 </dev/null >/dev/null 2>&1 &
  local presser=$!
  out=$("$winrun" "$cscript" //nologo "$(tarnix_winpath "$here/classes.vbs")" </dev/null 2>&1 | tr -d '\r')
  rc=$?
  wait $presser || fail "$1: the add-range dialogs did not show"
  [ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = OK ] || fail "$1: script client: $out"
}

verdict() { # name
  echo "$1 ($arch): $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
  [ $failures -eq 0 ]
}
