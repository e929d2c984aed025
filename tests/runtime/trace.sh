#!/usr/bin/env bash
# The trace channel on the real runtime: silent by default; with TARNIX_TRACE=1 the library's
# refusals go to OutputDebugString, which Wine's debugstr channel shows on standard error.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env"
tarnix_session "$build/Tarnix.dll"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Hostile parameter blocks are refused, each with a line.
run() {
  WINEDEBUG=-all,+debugstr wine "$build/runtime.exe" --gtest_filter='OwnDispatch.ParameterBlocks*' 2>&1 >/dev/null |
    tr -d '\r'
}
quiet=$(TARNIX_TRACE= run)
printf '%s\n' "$quiet" | grep -q 'tarnix:' && fail "traced without TARNIX_TRACE: $(printf '%s\n' "$quiet" | grep -m1 tarnix:)"
loud=$(TARNIX_TRACE=1 run)
printf '%s\n' "$loud" | grep -q 'OutputDebugStringA "tarnix: IDispatch::Invoke: refused a parameter block: ' ||
  fail "no refusal traced with TARNIX_TRACE=1"
echo "trace: $((failures == 0 ? 1 : 0)) passed, $((failures == 0 ? 0 : 1)) failed"
[ $failures -eq 0 ]
