# Sourced by the runtime tests that check registration: what registering the library writes,
# key by key, and the registry read back in the same form. Set $view (/reg:32 or /reg:64) first.
# Roots are given as reg.exe takes them: HKCR, HKCU\Software\Classes, HKLM\Software\Classes.
tarnix_libid=8F22A8B7-B9CB-4B2E-BE68-379AEF3AC844
tarnix_classes="Data:1D3F652A-5DA9-4073-8C6B-4902954F4EC2 SerialPort:AC9E09DE-51EC-46AE-A6DF-54B657C34E08
CRegData:4A053B34-4BE1-4F1B-A7C5-708249F8436B AddFrequencyRange:899F450D-CAFC-4A21-83CE-CF61FEE64324"
# name:IID:proxy, the automation interfaces of the type library and the class that marshals each.
tarnix_interfaces="IData:9654E198-109A-4AF5-901D-67386B5E48F3:00020424
ISerialPort:8B253AE3-FD78-44BA-A72F-7E0396C6C5A3:00020424 ICRegData:73744FFF-C4C7-4E74-AAF4-462AF55AC104:00020424
IAddFrequencyRange:29445C42-C57A-4881-AB15-7B22F1A3506F:00020424
_ISerialPortEvents:E9629270-C8DF-4727-AB06-A5CF255936B3:00020420
_IAddFrequencyRangeEvents:C2FE7CC5-4830-4CFE-B48D-73998712CF37:00020420"

reg_long_root() { sed -e 's/^HKCR/HKEY_CLASSES_ROOT/' -e 's/^HKCU/HKEY_CURRENT_USER/' -e 's/^HKLM/HKEY_LOCAL_MACHINE/' <<<"$1"; }

# One line per value: KEY|NAME|TYPE|DATA, keys without values as KEY|||.
reg_dump() {
  wine reg query "$1" /s "${2:-$view}" 2>/dev/null | tr -d '\r' | awk '
    /^HKEY_/ { if (key != "" && !had) print key "|||"; key = $0; had = 0; next }
    /^    / { sub(/^    /, ""); n = split($0, f, /    /); print key "|" f[1] "|" f[2] "|" f[3]; had = 1 }
    END { if (key != "" && !had) print key "|||" }' | sort
}

expected_class_keys() { # root class clsid module
  local r c=$2 id=$3 k
  r=$(reg_long_root "$1")
  k="$r\\CLSID\\{$id}"
  cat <<EOT | sort
$r\\Tarnix.$c.1|(Default)|REG_SZ|$c Class
$r\\Tarnix.$c.1\\CLSID|(Default)|REG_SZ|{$id}
$r\\Tarnix.$c|(Default)|REG_SZ|$c Class
$r\\Tarnix.$c\\CLSID|(Default)|REG_SZ|{$id}
$r\\Tarnix.$c\\CurVer|(Default)|REG_SZ|Tarnix.$c.1
$k|(Default)|REG_SZ|$c Class
$k\\ProgID|(Default)|REG_SZ|Tarnix.$c.1
$k\\VersionIndependentProgID|(Default)|REG_SZ|Tarnix.$c
$k\\Programmable|||
$k\\InprocServer32|(Default)|REG_SZ|$4
$k\\InprocServer32|ThreadingModel|REG_SZ|Apartment
$k\\TypeLib|(Default)|REG_SZ|{$tarnix_libid}
EOT
}

actual_class_keys() { # root class clsid [view]
  { reg_dump "$1\\Tarnix.$2.1" "${4:-}"; reg_dump "$1\\Tarnix.$2" "${4:-}"; reg_dump "$1\\CLSID\\{$3}" "${4:-}"; } | sort
}

expected_typelib_keys() { # root platform module helpdir flags
  local k
  k="$(reg_long_root "$1")\\TypeLib\\{$tarnix_libid}\\1.0"
  cat <<EOT | sort
$k|(Default)|REG_SZ|Tarnix 1.0 Type Library
$k\\0|||
$k\\0\\$2|(Default)|REG_SZ|$3
$k\\FLAGS|(Default)|REG_SZ|$5
$k\\HELPDIR|(Default)|REG_SZ|$4
EOT
}

actual_typelib_keys() { reg_dump "$1\\TypeLib\\{$tarnix_libid}" "${2:-}"; }

expected_interface_keys() { # root
  local r entry name iid proxy k
  r=$(reg_long_root "$1")
  for entry in $tarnix_interfaces; do
    IFS=: read -r name iid proxy <<<"$entry"
    k="$r\\Interface\\{$iid}"
    printf '%s\n' "$k|(Default)|REG_SZ|$name" \
      "$k\\ProxyStubClsid|(Default)|REG_SZ|{$proxy-0000-0000-C000-000000000046}" \
      "$k\\ProxyStubClsid32|(Default)|REG_SZ|{$proxy-0000-0000-C000-000000000046}" \
      "$k\\TypeLib|(Default)|REG_SZ|{$tarnix_libid}" "$k\\TypeLib|Version|REG_SZ|1.0"
  done | sort
}

actual_interface_keys() { # root [view]
  local entry name iid proxy
  for entry in $tarnix_interfaces; do
    IFS=: read -r name iid proxy <<<"$entry"
    reg_dump "$1\\Interface\\{$iid}" "${2:-}"
  done | sort
}

# Every key of the library left below a root, in either view (or the views given): the program
# identifiers, the classes, the type library and the interfaces. Needs $build (registry_keys.exe).
registered_leftovers() { # root [views]
  local keys=() entry c id v
  for entry in $tarnix_classes; do
    c=${entry%%:*} id=${entry#*:}
    keys+=("$1\\Tarnix.$c" "$1\\Tarnix.$c.1" "$1\\CLSID\\{$id}")
  done
  keys+=("$1\\TypeLib\\{$tarnix_libid}")
  for entry in $tarnix_interfaces; do
    entry=${entry#*:}
    keys+=("$1\\Interface\\{${entry%%:*}}")
  done
  wine "$build/registry_keys.exe" "${keys[@]}" </dev/null 2>/dev/null | tr -d '\r' | while read -r v key; do
    case " ${2:-/reg:32 /reg:64} " in *" $v "*) printf '%s\n' "$key" ;; esac
  done | sort -u
}
