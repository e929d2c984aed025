// The registry interface on the real Win32 registry.
#pragma once
#include "platform/registry.h"

namespace tarnix::platform {

// Has no data members; what a call needs comes in through its arguments, and the open keys belong
// to the caller, who closes each with CloseKey.
class Win32Registry final : public Registry, public WideRegistry {
public:
    // Writes 0 to key on failure, so no stale handle is left there.
    long OpenKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) override;
    long CreateKey(Hive hive, const std::string& path, uint32_t access, KeyHandle* key) override;
    long QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* size) override;
    // Text given without its final zero is stored without it, so readers must go by the size and
    // not look for a zero.
    long SetValue(KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data, uint32_t size) override;
    long DeleteTree(Hive hive, const std::string& path) override;
    long DeleteValue(KeyHandle key, const std::string& name) override;
    void CloseKey(KeyHandle key) override;

    long OpenKeyWide(Hive hive, const std::u16string& path, uint32_t access, KeyHandle* key) override;
    long CreateKeyWide(Hive hive, const std::u16string& path, uint32_t access, KeyHandle* key) override;
    long QueryValueWide(KeyHandle key, const std::u16string& name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override;
    // The size counts bytes, two for each UTF-16 unit.
    long SetValueWide(KeyHandle key, const std::u16string& name, uint32_t type, const uint8_t* data,
                      uint32_t size) override;
};

// The process-wide instance the automation classes use.
Registry& SystemRegistry();
// The same registry's wide calls.
WideRegistry& SystemWideRegistry();

}  // namespace tarnix::platform
