#!/usr/bin/env bash
# Registration-free activation: a host whose application manifest depends on the assembly
# Tarnix.sxs creates every class by class identity and by both program identifiers and calls
# each late-bound, and from another apartment early-bound through proxies, in a prefix where
# nothing of the library is registered, and registers nothing of its own by doing so. A host
# manifest that names another version of the assembly gets the loader's error and classes
# that are not there, not a crash. The assembly's version stays major.minor.0.0 of the file
# version, so that a bug-fix release does not break the hosts' manifests.
source "$(dirname "$0")/common.sh" "$1"
tarnix_session
nothing_registered "before the host ran"

out=$("$winrun" "$build/sxs_host.exe" </dev/null 2>&1 | tr -d '\r')
rc=$?
[ $rc -eq 0 ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = OK ] || fail "host (exit $rc): $out"
# No HKCR\CLSID\{...} of a class, no program identifier, type library or interface, in either
# view, but what this runtime registers for the proxies.
forget_marshalling_registration "after the host ran" "$(tarnix_winpath "$build/Tarnix.dll")"
nothing_registered "after the host ran"

file_version=$(sed -n 's/^ *FILEVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1.\2.\3.\4/p' \
  "$source_dir/resources/tarnix.rc")
IFS=. read -r major minor _ <<<"$file_version"
for manifest in Tarnix.sxs.manifest sxs_host.exe.manifest; do
  grep -q "name=\"Tarnix.sxs\" version=\"$major.$minor.0.0\"" "$build/$manifest" ||
    fail "$manifest does not name Tarnix.sxs $major.$minor.0.0 (file version $file_version)"
done

# The same host and assembly in a folder of their own, the host's manifest naming 9.9.9.9.
other=$build/deploy/other-version
rm -rf "$other" && mkdir -p "$other"
cp "$build/sxs_host.exe" "$build/Tarnix.dll" "$build/Tarnix.sxs.manifest" "$other/"
sed 's/name="Tarnix.sxs" version="[^"]*"/name="Tarnix.sxs" version="9.9.9.9"/' "$build/sxs_host.exe.manifest" \
  >"$other/sxs_host.exe.manifest"
grep -q 'version="9.9.9.9"' "$other/sxs_host.exe.manifest" || fail "no other version in the host manifest"
out=$(WINEDEBUG=-all,fixme+actctx "$winrun" "$other/sxs_host.exe" --unavailable </dev/null 2>&1 | tr -d '\r')
rc=$?
[ $rc -eq 0 ] || fail "host with another version (exit $rc): $out"
printf '%s\n' "$out" | grep -q 'Could not find dependent assembly L"Tarnix.sxs" (9.9.9.9)' ||
  fail "no loader error for version 9.9.9.9: $out"
[ "$(printf '%s\n' "$out" | grep -c 'CoCreateInstance 0x80040154')" -eq 4 ] ||
  fail "classes of another version are not 'class not registered': $out"
[ "$(printf '%s\n' "$out" | grep -c 'CLSIDFromProgID 0x800401f3')" -eq 4 ] ||
  fail "program identifiers of another version are known: $out"

verdict "registration-free activation"
