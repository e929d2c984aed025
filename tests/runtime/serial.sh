#!/usr/bin/env bash
# The Serial* suites of runtime.exe on virtual serial pairs: socat ptys mapped as COM
# ports of the build's Wine prefix, with peers at their far ends (support/serialpeers/peer.py), and
# the lines library preloaded so that a port can show the cable's CTS and DSR. Three runs,
# one per port layout (see serial_test.cpp); everything started here is stopped again.
# TARNIX_SERIAL_FILTER narrows the first run (a gtest filter).
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
source "$here/../../support/serialpeers/pairs.sh"
source "$here/lib/gtest.sh"
tarnix_session "$build/Tarnix.dll"  # registering also lets Wine make its own ports first

dir=$build/serial
rm -rf "$dir"
serial_begin "$dir"
trap serial_end EXIT

# One layout's run: it passes when its tests passed, at least one ran and none skipped.
run() {
  local layout=$1 filter=$2 out rc
  shift 2
  out=$(env "$@" TARNIX_SERIAL_LAYOUT="$layout" TARNIX_SERIAL_DIR="$dir" TARNIX_LINES_LOG="$dir/lines.log" \
    wine "$build/runtime.exe" --gtest_filter="$filter" </dev/null 2>&1)
  rc=$?
  printf '%s\n' "$out" | tr -d '\r'
  [ $rc -eq 0 ] && gtest_ran "$out"
}

failed=0
serial_map 2 silent && serial_map 3 echo && serial_map 4 echo && serial_map 5 modem &&
  serial_map 6 silent && serial_map 12 echo && serial_map_returning 8 && serial_failing 9 || failed=1
serial_only
# shellcheck disable=SC2046 # the assignments are words of their own
# Every Serial* suite but the other layout's and the port dialog's (port_dialog.sh runs it).
run ports "${TARNIX_SERIAL_FILTER:-Serial*:-SerialNoCable.*:SerialPortDialog.*:SerialWiring.*}" $(serial_cable 3 6) || failed=1
serial_end

serial_map 2 silent || failed=1
serial_only
run bare 'SerialNoCable.*' || failed=1
serial_end

# Ports wired to each other: COM3 and COM4 joined end to end with the cable's lines at both
# ends, beside a silent line (COM2), a loop-back without the lines (COM5), the cable (COM6)
# and, above it, a device that talks on its own and notes what it is sent (COM8).
rm -f "$dir/talker.log"
touch "$dir/talker.log"
serial_map 2 silent && serial_join 3 4 && serial_map 5 echo && serial_map 6 echo &&
  serial_map 8 "talker $dir/talker.log" || failed=1
serial_only
# shellcheck disable=SC2046 # the assignments are words of their own
run wiring 'SerialWiring.*' $(serial_cable 3 4 6) || failed=1
serial_end

# Pictures of the boxes, for a person to look at.
for bmp in "$dir"/*.bmp; do
  [ -e "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" 2>/dev/null && rm -f "$bmp"
done
exit $failed
