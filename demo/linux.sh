#!/usr/bin/env bash
# Tarnix on Linux: the tarnix tool over virtual serial ports (socat pairs with peer
# processes), one of them the programming cable, whose CTS and DSR the tests' lines library
# shows, since a pty has no modem lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
tarnix=$build/tarnix
dir=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

peer() {  # peer N MODE: COM N with support/serialpeers/peer.py MODE at its far end
  setsid socat "pty,raw,echo=0,link=$dir/com$1" "exec:python3 $root/support/serialpeers/peer.py $2" \
    </dev/null 2>>"$dir/socat.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$dir/com$1" ] && break; sleep 0.02; done
}
peer 1 silent
peer 2 modem
peer 3 echo
peer 4 echo
peer 6 echo
# Another program holds COM 6 (as a terminal program would, with flock).
setsid flock --exclusive --no-fork "$dir/com6" sleep 600 </dev/null &
pids+=($!)
sleep 0.2
export TARNIX_PORTS="1=$dir/com1,2=$dir/com2,3=$dir/com3,4=$dir/com4,5=$dir/com5,6=$dir/com6"
export XDG_CONFIG_HOME=$dir/config
export LD_PRELOAD=$build/libcable_lines.so TARNIX_CABLE_PTYS=$dir/com4

show() { echo; echo "\$ tarnix $*"; "$tarnix" "$@" || echo "(exit $?)"; }
echo "== Tarnix on Linux: which port is the cable =="
echo "TARNIX_PORTS=$TARNIX_PORTS"
show ports
show probe 4
show port TX-2000 4
show port TX-2000
