#!/usr/bin/env bash
# The SerialPortDialog suite of runtime.exe: the port dialog's list of available ports
# on virtual serial pairs (support/serialpeers/pairs.sh): COM2 silent, COM3 and COM12 echoing with
# the cable's lines preloaded, every other port failing at once. Its picture of the dialog
# is left as PNG beside the pairs.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
source "$here/../../support/serialpeers/pairs.sh"
source "$here/lib/gtest.sh"
tarnix_session "$build/Tarnix.dll"  # registering also lets Wine make its own ports first

dir=$build/portdialog
rm -rf "$dir"
serial_begin "$dir"
trap serial_end EXIT

failed=0
serial_map 2 silent && serial_map 3 echo && serial_map 12 echo || failed=1
serial_only
# shellcheck disable=SC2046 # the assignments are words of their own
out=$(env $(serial_cable 3 12) TARNIX_SERIAL_LAYOUT=portdialog TARNIX_SERIAL_DIR="$dir" \
  wine "$build/runtime.exe" --gtest_filter='SerialPortDialog*' </dev/null 2>&1 | tr -d '\r') || failed=1
printf '%s\n' "$out"
gtest_ran "$out" || failed=1
serial_end

for bmp in "$dir"/*.bmp; do
  [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" 2>/dev/null && rm -f "$bmp"
done
exit $failed
