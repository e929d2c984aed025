#!/usr/bin/env bash
# Road 2 of the demo (scripts/demo runs it with the build folder): a simulated radio in
# clone mode at the far end of a virtual serial pair mapped as COM3, with the programming
# cable's modem lines, and the port remembered for the radio as SetupPort would have
# stored it. demo_road2.exe then finds the port, opens it, sends a channel image, reads it
# back and closes the port.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
export TARNIX_BUILD=$build  # its own Wine prefix (scripts/wine-env)
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/wine-env"
source "$root/support/serialpeers/pairs.sh"
tarnix_session "$build/Tarnix.dll"

radio=TX-2000
serial_begin "$build/demo-road2"
trap serial_end EXIT
serial_map 3 radio
serial_only
# The user's choice from an earlier SetupPort.
wine reg add "HKCU\\Software\\Varnok\\$radio\\Settings" /v comport /t REG_DWORD /d 3 /f >/dev/null 2>&1
# shellcheck disable=SC2046 # the assignments are words of their own
env $(serial_cable 3) wine "$build/demo_road2.exe" "$radio" </dev/null
