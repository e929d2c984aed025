#include "settings/reg_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnix::settings {

using platform::Hive;
using platform::ScopedKey;

// The radio name goes in as it is: a backslash in it makes deeper keys. The registry takes
// every part of a key path as a name (".." included), so the key stays below the root.
std::string SettingsKeyPath(const std::string& root, const std::string& radio) { return root + radio + "\\Settings"; }

long RegData::OpenForReading(const std::string& Radio, ScopedKey& key) const {
    return key.Open(Hive::CurrentUser, SettingsKeyPath(root_, Radio), platform::kKeyQueryValue);
}

long RegData::OpenForWriting(const std::string& Radio, ScopedKey& key) const {
    return key.Create(Hive::CurrentUser, SettingsKeyPath(root_, Radio), platform::kKeyAllAccess);
}

std::optional<std::string> RegData::ReadString(const std::string& Radio, const std::string& Setting) const {
    ScopedKey key(registry_);
    if (OpenForReading(Radio, key) != platform::kSuccess) return std::nullopt;
    uint8_t buffer[kStringBufferSize];
    uint32_t size = sizeof buffer;
    if (registry_.QueryValue(key.get(), Setting, nullptr, buffer, &size) != platform::kSuccess) return std::nullopt;
    // The stored text has no terminating zero: it ends at the bytes read, or at a zero within them.
    const uint8_t* begin = buffer;
    const uint8_t* end = begin + std::min<uint32_t>(size, sizeof buffer);
    return std::string(begin, std::find(begin, end, uint8_t{0}));
}

bool RegData::SetString(const std::string& Radio, const std::string& Setting, const std::string& value) const {
    ScopedKey key(registry_);
    if (OpenForWriting(Radio, key) != platform::kSuccess) return false;
    return registry_.SetValue(key.get(), Setting, platform::kRegSz, reinterpret_cast<const uint8_t*>(value.data()),
                              static_cast<uint32_t>(value.size())) == platform::kSuccess;
}

std::optional<uint32_t> RegData::ReadDWord(const std::string& Radio, const std::string& Setting) const {
    ScopedKey key(registry_);
    if (OpenForReading(Radio, key) != platform::kSuccess) return std::nullopt;
    // A shorter value fills only its own bytes of the number.
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (registry_.QueryValue(key.get(), Setting, nullptr, bytes, &size) != platform::kSuccess) return std::nullopt;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

std::optional<TypedValue> RegData::ReadValue(const std::string& Radio, const std::string& Setting) const {
    ScopedKey key(registry_);
    if (OpenForReading(Radio, key) != platform::kSuccess) return std::nullopt;
    TypedValue value;
    // A value that does not fit is asked for again with the size the registry reported, or
    // twice the buffer when it reported none.
    for (uint32_t capacity = 256;;) {
        value.data.resize(capacity);
        uint32_t size = capacity;
        const long read = registry_.QueryValue(key.get(), Setting, &value.type, value.data.data(), &size);
        if (read == platform::kSuccess) {
            value.data.resize(std::min(size, capacity));
            return value;
        }
        if (read != platform::kMoreData || capacity >= kMaxValueBytes) return std::nullopt;
        capacity = std::min(kMaxValueBytes, size > capacity ? size : capacity * 2);
    }
}

bool RegData::SetDWord(const std::string& Radio, const std::string& Setting, uint32_t value) const {
    ScopedKey key(registry_);
    if (OpenForWriting(Radio, key) != platform::kSuccess) return false;
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return registry_.SetValue(key.get(), Setting, platform::kRegDword, bytes, sizeof bytes) == platform::kSuccess;
}

int16_t RegData::GetBinary(const std::string& Radio, const std::string& Setting, uint8_t* ByteArray,
                           int16_t ByteArraySize) const {
    // Without a buffer of at least one byte there is nothing the answer may be written to.
    if (!ByteArray || ByteArraySize <= 0) return 0;
    ScopedKey key(registry_);
    if (OpenForReading(Radio, key) != platform::kSuccess) {
        ByteArray[0] = 0;
        return 0;
    }
    // A failed read may leave part of the data behind; the caller's buffer sees only a whole block.
    std::vector<uint8_t> scratch(static_cast<size_t>(ByteArraySize));
    uint32_t size = static_cast<uint32_t>(ByteArraySize);
    if (registry_.QueryValue(key.get(), Setting, nullptr, scratch.data(), &size) != platform::kSuccess) {
        ByteArray[0] = 0;
        return 0;
    }
    std::memcpy(ByteArray, scratch.data(), std::min<size_t>(size, scratch.size()));
    return 1;
}

int16_t RegData::SetBinary(const std::string& Radio, const std::string& Setting, const uint8_t* ByteArray,
                           int16_t ByteArraySize) const {
    if (!ByteArray || ByteArraySize <= 0) return 0;
    ScopedKey key(registry_);
    if (OpenForWriting(Radio, key) != platform::kSuccess) return 0;
    const long written =
        registry_.SetValue(key.get(), Setting, platform::kRegBinary, ByteArray, static_cast<uint32_t>(ByteArraySize));
    return written == platform::kSuccess ? 1 : 0;
}

}  // namespace tarnix::settings
