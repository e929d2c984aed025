#!/bin/bash
# The tool carries none of the standard library's streams, locales, regular expressions or
# file-system paths: linked in, their tables are relocated and their facets set up at every
# start, which doubled the tool's text and cost it about fifteen page faults a run. Plain C
# calls do the same jobs.
set -euo pipefail
tool=$1
symbols=$(nm "$tool")
[ -n "$symbols" ] || { echo "FAILED: $tool has no symbols to check" >&2; exit 1; }
# Mangled prefixes: std::locale, std::ios_base, std::basic_istream and basic_ostream of char,
# std::filesystem, std::regex_error, and the string streams.
heavy=$(printf '%s\n' "$symbols" | awk '{ print $NF }' |
  grep -E '^_ZNSt6locale|^_ZNSt8ios_base|^_ZNSi|^_ZNSo|^_ZNSt10filesystem|^_ZNSt11regex_error|^_ZNSt7__cxx1119basic_istringstream|^_ZNSt7__cxx1119basic_ostringstream|^_ZNSt7__cxx1118basic_stringstream' |
  sort -u || true)
if [ -n "$heavy" ]; then
  echo "FAILED: the tool links parts of the standard library it should not carry:" >&2
  printf "%s\n" "$heavy" | c++filt | head -20 >&2 || true
  exit 1
fi
echo "the tool links no stream, locale, regular expression or file-system path"
