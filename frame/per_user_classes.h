// Per-user registration: the registry with HKEY_CLASSES_ROOT taken as the current user's
// classes, HKEY_CURRENT_USER\Software\Classes, which a user without administrator rights can
// write and which the runtime reads before the machine's classes. The registry scripts run
// through it unchanged.
#pragma once
#include <string>

#include "platform/registry.h"

namespace tarnix::frame {

class PerUserClasses final : public platform::Registry {
public:
    explicit PerUserClasses(platform::Registry& registry) : registry_(registry) {}

    long OpenKey(platform::Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) override;
    long CreateKey(platform::Hive hive, const std::string& path, uint32_t access, platform::KeyHandle* key) override;
    long QueryValue(platform::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                    uint32_t* size) override;
    long SetValue(platform::KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                  uint32_t size) override;
    long DeleteTree(platform::Hive hive, const std::string& path) override;
    long DeleteValue(platform::KeyHandle key, const std::string& name) override;
    void CloseKey(platform::KeyHandle key) override;

private:
    platform::Registry& registry_;
};

}  // namespace tarnix::frame
