# Sourced by the scripts that run runtime.exe. A run that ran nothing has shown
# nothing: gtest_ran OUTPUT fails, saying why, unless a test passed and none was skipped.
gtest_ran() {
  local out
  out=$(printf '%s\n' "$1" | tr -d '\r')
  if ! printf '%s\n' "$out" | grep -q '^\[  PASSED  \] [1-9]'; then
    echo "FAIL: no test passed"
    return 1
  fi
  if printf '%s\n' "$out" | grep -q '^\[  SKIPPED \]'; then
    echo "FAIL: tests were skipped"
    return 1
  fi
}
