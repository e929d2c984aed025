#!/usr/bin/env bash
# Pictures of the library's three dialogs, taken from the live windows by the runtime tests
# that read their controls: BMP from the window, PNG by ImageMagick, in <build>/pictures.
# A picture passes when it has the window's size and more than a handful of colours (a
# failed capture is one flat colour). TARNIX_UPDATE_DOCS=1 also copies them into docs/.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
source "$here/lib/gtest.sh"
tarnix_session "$build/Tarnix.dll"
pictures=$build/pictures
rm -rf "$pictures" && mkdir -p "$pictures"
failed=0
# The tests named *.ControlsAndTexts take the pictures; they run here only (runtime.exe
# leaves them out).
TARNIX_PICTURES=$(tarnix_winpath "$pictures") wine "$build/runtime.exe" \
  --gtest_filter='*.ControlsAndTexts:-Serial*' </dev/null >"$pictures/tests.log" 2>&1 &&
  gtest_ran "$(cat "$pictures/tests.log")" || { failed=1; cat "$pictures/tests.log"; }
for name in about-box band-plan-editor add-frequency-range; do
  if [ ! -s "$pictures/$name.bmp" ]; then
    echo "FAIL $name: no picture"; failed=1; continue
  fi
  # No time stamps in the file, so an unchanged dialog gives an unchanged picture.
  convert "$pictures/$name.bmp" -strip -define png:exclude-chunks=date,time "$pictures/$name.png" ||
    { echo "FAIL $name: convert"; failed=1; continue; }
  colours=$(identify -format '%k' "$pictures/$name.png")
  size=$(identify -format '%wx%h' "$pictures/$name.png")
  if [ "$colours" -lt 8 ]; then echo "FAIL $name: $colours colours ($size)"; failed=1; continue; fi
  echo "$name.png: $size, $colours colours"
  if [ "${TARNIX_UPDATE_DOCS:-}" = 1 ]; then cp "$pictures/$name.png" "$here/../../docs/$name.png"; fi
done
echo "dialogs pictures: $((failed == 0 ? 1 : 0)) passed, $failed failed"
[ $failed -eq 0 ]
