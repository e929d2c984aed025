/*
 * Carries out the narrow and the wide registry interface with the Win32 calls ending in A and W.
 * Each call that reports a result returns the Win32 error code as it came, so callers compare with
 * ERROR_SUCCESS and never need GetLastError. Opening or creating yields a KeyHandle, which is the
 * HKEY itself; it serves the value calls of either width until CloseKey. Deleting a tree works
 * from a hive and a path instead. The object keeps no state, so one instance serves both
 * interfaces.
 */
#include "platform/win32/registry.h"

#include <windows.h>

#include <vector>

namespace tarnix::platform {
namespace {

// A value outside the three named hives falls through the switch to HKEY_CURRENT_USER.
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

// On Windows wchar_t and char16_t are both 16 bits wide, so only the pointer type changes. The
// result points into the string and is good only while that string lives unchanged.
LPCWSTR Wide(const std::u16string& text) { return reinterpret_cast<LPCWSTR>(text.c_str()); }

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
    // Opens the key when it exists already. The disposition, which tells a new key from an old
    // one, is not passed on.
    long rc = RegCreateKeyExA(Root(hive), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                              &disposition);
    *key = rc == ERROR_SUCCESS ? reinterpret_cast<KeyHandle>(created) : 0;
    return rc;
}

// On entry size is the room in data, on return the bytes the value takes. A 10-byte value read
// into 4 bytes gives ERROR_MORE_DATA and size 10, so the caller can retry with enough room.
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
    // The order of the tests matters: size is known not to be 0 before data[size - 1] is read.
    if (!text || size == 0 || data[size - 1] == 0) return RegSetValueExA(Key(key), name.c_str(), 0, type, data, size);
    // For text without its zero, RegSetValueEx reads the byte after the data and, finding a
    // zero there, stores it too. A copy with a non-zero byte after it keeps the value to
    // exactly the bytes given, and nothing past the caller's data is read.
    std::vector<uint8_t> guarded(data, data + size);
    // For the three bytes of "COM" the copy holds four, but the size passed stays 3, so the 1 is
    // seen and not stored.
    guarded.push_back(1);
    return RegSetValueExA(Key(key), name.c_str(), 0, type, guarded.data(), size);
}

long Win32Registry::DeleteTree(Hive hive, const std::string& path) {
    long rc = RegDeleteTreeA(Root(hive), path.c_str());
    if (rc != ERROR_SUCCESS) return rc;
    // RegDeleteTree empties the key; the key itself goes with RegDeleteKey.
    rc = RegDeleteKeyA(Root(hive), path.c_str());
    // A key already gone at this second step is the wanted outcome. A path missing from the start
    // has returned its error above.
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

long Win32Registry::DeleteValue(KeyHandle key, const std::string& name) {
    return RegDeleteValueA(Key(key), name.c_str());
}

void Win32Registry::CloseKey(KeyHandle key) { RegCloseKey(Key(key)); }

long Win32Registry::OpenKeyWide(Hive hive, const std::u16string& path, uint32_t access, KeyHandle* key) {
    HKEY opened = nullptr;
    long rc = RegOpenKeyExW(Root(hive), Wide(path), 0, access, &opened);
    *key = rc == ERROR_SUCCESS ? reinterpret_cast<KeyHandle>(opened) : 0;
    return rc;
}

long Win32Registry::CreateKeyWide(Hive hive, const std::u16string& path, uint32_t access, KeyHandle* key) {
    HKEY created = nullptr;
    DWORD disposition = 0;
    long rc = RegCreateKeyExW(Root(hive), Wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &created,
                              &disposition);
    *key = rc == ERROR_SUCCESS ? reinterpret_cast<KeyHandle>(created) : 0;
    return rc;
}

long Win32Registry::QueryValueWide(KeyHandle key, const std::u16string& name, uint32_t* type, uint8_t* data,
                                   uint32_t* size) {
    // Sizes are bytes here too, not 16-bit units: five characters and their zero take 12.
    DWORD stored_type = 0;
    DWORD bytes = *size;
    long rc = RegQueryValueExW(Key(key), Wide(name), nullptr, &stored_type, data, &bytes);
    if (type) *type = stored_type;
    *size = bytes;
    return rc;
}

long Win32Registry::SetValueWide(KeyHandle key, const std::u16string& name, uint32_t type, const uint8_t* data,
                                 uint32_t size) {
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    // A UTF-16 zero is two bytes. "A" is 41 00, whose last byte alone would pass for an end.
    const bool ends_in_zero = size >= 2 && data[size - 1] == 0 && data[size - 2] == 0;
    if (!text || size == 0 || ends_in_zero) return RegSetValueExW(Key(key), Wide(name), 0, type, data, size);
    // As SetValue: a unit that is not zero after the data keeps the value to the units given.
    std::vector<uint8_t> guarded(data, data + size);
    // The bytes 1 and 0 form the little-endian unit 0x0001, which lies outside the size passed.
    guarded.push_back(1);
    guarded.push_back(0);
    return RegSetValueExW(Key(key), Wide(name), 0, type, guarded.data(), size);
}

// Both accessors return this one object, each as a different base; it is constructed on first use.
Win32Registry& TheRegistry() {
    static Win32Registry registry;
    return registry;
}

Registry& SystemRegistry() { return TheRegistry(); }

WideRegistry& SystemWideRegistry() { return TheRegistry(); }

}  // namespace tarnix::platform
