# Virtual serial ports for the Windows programs of the tests, the benchmark and the demo.
# Sourced after scripts/wine-env; the prefix's Wine server must be running (tarnix_prefix,
# then any Wine program, so that Wine has made its own ports first).
#
#   serial_begin DIR        a folder for the pairs (and the lines library)
#   serial_map N MODE       COM N: a pty whose far end is support/serialpeers/peer.py MODE
#   serial_map_returning N  COM N: a leaving peer that a new pair replaces two seconds after it left
#   serial_join A B         COM A and COM B: the two ends of one pair, joined end to end as by a
#                           null-modem cable (each receives what the other sends)
#   serial_failing N        COM N: a device that opens but is no serial port, and whose every
#                           read and write fails
#   serial_only             every other COM port of the prefix fails at once
#   serial_cable N...       preload environment that gives COM N the cable's modem lines
#   serial_end              stops every peer started here and takes the mappings away
serial_peers_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
serial_pids=()
serial_mapped=()
serial_blocked=() serial_targets=()  # Wine's own ports and their devices, put back at the end

serial_begin() {
  serial_dir=$1
  mkdir -p "$serial_dir/blocked"
}

serial_map() {
  local n=$1 mode=$2 link=$serial_dir/com$1
  rm -f "$link"
  setsid socat "pty,raw,echo=0,link=$link" "exec:python3 $serial_peers_dir/peer.py $mode" </dev/null 2>>"$serial_dir/socat.log" &
  serial_pids+=($!)
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.02; done
  [ -e "$link" ] || { echo "serial: no pty for COM$n" >&2; return 1; }
  ln -sfn "$link" "$WINEPREFIX/dosdevices/com$n"
  serial_mapped+=("$n")
}

serial_join() {
  local a=$1 b=$2 link
  rm -f "$serial_dir/com$a" "$serial_dir/com$b"
  setsid socat "pty,raw,echo=0,link=$serial_dir/com$a" "pty,raw,echo=0,link=$serial_dir/com$b" \
    </dev/null 2>>"$serial_dir/socat.log" &
  serial_pids+=($!)
  for link in "$serial_dir/com$a" "$serial_dir/com$b"; do
    for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.02; done
    [ -e "$link" ] || { echo "serial: no pty for ${link##*/}" >&2; return 1; }
  done
  ln -sfn "$serial_dir/com$a" "$WINEPREFIX/dosdevices/com$a"
  ln -sfn "$serial_dir/com$b" "$WINEPREFIX/dosdevices/com$b"
  serial_mapped+=("$a" "$b")
}

serial_map_returning() {
  local n=$1 link=$serial_dir/com$1
  rm -f "$link"
  # socat takes its link away when its peer ends, and the next pair makes it again. A
  # Windows program cannot tell a dangling link from a live one, so pair<N>.state says
  # "up" while a pair is there and "down" once it has gone (not com<N>.state: Windows
  # reads a name that begins with a device name as the device).
  setsid bash -c '
    while :; do
      socat "pty,raw,echo=0,link=$0" "exec:python3 $1 leaving" 2>>"$2" &
      for _ in $(seq 100); do [ -e "$0" ] && break; sleep 0.02; done
      sleep 0.2  # socat sets the line up after it has made the link
      echo up >"$3"
      wait $!
      echo down >"$3"
      sleep 2
    done' "$link" "$serial_peers_dir/peer.py" "$serial_dir/socat.log" "$serial_dir/pair$n.state" </dev/null &
  serial_pids+=($!)
  for _ in $(seq 100); do [ -e "$link" ] && break; sleep 0.02; done
  [ -e "$link" ] || { echo "serial: no pty for COM$n" >&2; return 1; }
  ln -sfn "$link" "$WINEPREFIX/dosdevices/com$n"
  serial_mapped+=("$n")
}

# The memory file of a process, read and written at address 0, which nothing maps: each
# read and write fails with EIO (Windows error 21), however often it is tried.
serial_failing() {
  ln -sfn /proc/self/mem "$WINEPREFIX/dosdevices/com$1"
  serial_mapped+=("$1")
}

# Wine maps serial devices of the machine (com1 -> /dev/ttyS0) and serves them itself
# while it runs, so removing the link is not enough: a link to a folder fails at once with
# access denied, and scans stay fast.
serial_only() {
  local link n mine
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [ -L "$link" ] || continue
    n=${link##*/com}
    mine=0
    for m in "${serial_mapped[@]}"; do [ "$m" = "$n" ] && mine=1; done
    [ $mine = 1 ] && continue
    if [ "$(readlink "$link")" != "$serial_dir/blocked" ]; then
      serial_blocked+=("$link")
      serial_targets+=("$(readlink "$link")")
    fi
    ln -sfn "$serial_dir/blocked" "$link"
  done
}

# Builds the lines library for both architectures once, and prints the environment
# assignments that give the named ports CTS and DSR.
serial_cable() {
  # The loader puts lib/<multiarch triplet> for $LIB, so each process finds its own.
  local lib=$serial_dir/lib ptys="" n
  if [ ! -e "$lib/i386-linux-gnu/libcable_lines.so" ]; then
    mkdir -p "$lib/x86_64-linux-gnu" "$lib/i386-linux-gnu"
    gcc -m64 -shared -fPIC -O2 -o "$lib/x86_64-linux-gnu/libcable_lines.so" "$serial_peers_dir/cable_lines.c" -ldl
    gcc -m32 -shared -fPIC -O2 -o "$lib/i386-linux-gnu/libcable_lines.so" "$serial_peers_dir/cable_lines.c" -ldl
  fi
  for n in "$@"; do ptys=${ptys:+$ptys:}$serial_dir/com$n; done
  printf 'LD_PRELOAD=%s TARNIX_CABLE_PTYS=%s\n' "$serial_dir/\$LIB/libcable_lines.so" "$ptys"
}

# Safe under set -e: the peers end by the signal, and their exit status is no failure.
serial_end() {
  local pid n
  for pid in "${serial_pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
  for pid in "${serial_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for n in "${serial_mapped[@]}"; do rm -f "$WINEPREFIX/dosdevices/com$n"; done
  for n in "${!serial_blocked[@]}"; do ln -sfn "${serial_targets[$n]}" "${serial_blocked[$n]}"; done
  serial_pids=()
  serial_mapped=()
  serial_blocked=() serial_targets=()
}
