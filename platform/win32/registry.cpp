#include "platform/win32/registry.h"

#include <windows.h>

#include <vector>

namespace tarnix::platform {
namespace {

HKEY Root(Hive hive) {
    switch (hive) {
        case Hive::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case Hive::CurrentUser:
            return HKEY_CURRENT_USER;
        case Hive::LocalMachine:
            return HKEY_LOCAL_MACHINE;
    }
    return HKEY_CURRENT_USER;
}

HKEY Key(KeyHandle key) { return reinterpret_cast<HKEY>(key); }

}  // namespace

long Win32Registry::OpenKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) {
    HKEY opened = nullptr;
    long rc = RegOpenKeyExA(Root(hive), path.c_str(), 0, access, &opened);
    *key = rc == ERROR_SUCCESS ? reinterpret_cast<KeyHandle>(opened) : 0;
    return rc;
}

long Win32Registry::CreateKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) {
    HKEY created = nullptr;
    DWORD disposition = 0;
    long rc = RegCreateKeyExA(Root(hive), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                              &disposition);
    *key = rc == ERROR_SUCCESS ? reinterpret_cast<KeyHandle>(created) : 0;
    return rc;
}

long Win32Registry::QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size) {
    DWORD stored_type = 0;
    DWORD bytes = *size;
    long rc = RegQueryValueExA(Key(key), name.c_str(), nullptr, &stored_type, data, &bytes);
    if (type) *type = stored_type;
    *size = bytes;
    return rc;
}

long Win32Registry::SetValue(KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                             uint32_t size) {
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    if (!text || size == 0 || data[size - 1] == 0) return RegSetValueExA(Key(key), name.c_str(), 0, type, data, size);
    // For text without its zero, RegSetValueEx reads the byte after the data and, finding a
    // zero there, stores it too. A copy with a non-zero byte after it keeps the value to
    // exactly the bytes given, and nothing past the caller's data is read.
    std::vector<uint8_t> guarded(data, data + size);
    guarded.push_back(1);
    return RegSetValueExA(Key(key), name.c_str(), 0, type, guarded.data(), size);
}

long Win32Registry::DeleteTree(Hive hive, const std::string& path) {
    long rc = RegDeleteTreeA(Root(hive), path.c_str());
    if (rc != ERROR_SUCCESS) return rc;
    // RegDeleteTree empties the key; the key itself goes with RegDeleteKey.
    rc = RegDeleteKeyA(Root(hive), path.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

long Win32Registry::DeleteValue(KeyHandle key, const std::string& name) {
    return RegDeleteValueA(Key(key), name.c_str());
}

void Win32Registry::CloseKey(KeyHandle key) { RegCloseKey(Key(key)); }

Registry& SystemRegistry() {
    static Win32Registry registry;
    return registry;
}

}  // namespace tarnix::platform
