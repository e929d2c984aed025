#include "settings/reg_data.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tarnix::settings {

using platform::Hive;
using platform::KeyHandle;
using platform::UniqueKey;

namespace {

// Answers about the value itself: a key opened afresh would give the same.
bool AboutTheValue(long result) {
    return result == platform::kSuccess || result == platform::kFileNotFound || result == platform::kMoreData;
}

}  // namespace

long RegData::Open(const HostText& Radio, Access access, UniqueKey& key) const {
    KeyHandle opened = 0;
    const bool write = access == Access::Write;
    const long result = named_.OpenSettingsKey(root_, Radio, write,
                                               write ? platform::kKeyAllAccess : platform::kKeyQueryValue, &opened);
    key = UniqueKey(opened, platform::KeyCloser{&registry_});
    return result;
}

RegData::KeptKey* RegData::Kept(const HostText& Radio, Access access) const {
    // A key opened for writing serves reading too.
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const KeptKey& kept) {
        return kept.radio == Radio && (kept.access == Access::Write || access == Access::Read);
    });
    if (found == kept_.end()) return nullptr;
    std::rotate(kept_.begin(), found, found + 1);
    return &kept_.front();
}

void RegData::Keep(const HostText& Radio, Access access, UniqueKey key) const {
    // A radio has one kept key: a writable one replaces the one for reading.
    std::erase_if(kept_, [&](const KeptKey& kept) { return kept.radio == Radio; });
    if (kept_.size() >= kKeptKeys) kept_.pop_back();
    kept_.insert(kept_.begin(), KeptKey{Radio, access, std::move(key)});
}

template <class Call>
long RegData::WithKey(const HostText& Radio, Access access, Call&& call) const {
    if (KeptKey* kept = Kept(Radio, access)) {
        const long result = call(kept->key.get());
        if (AboutTheValue(result)) return result;
        kept_.erase(kept_.begin());  // deleted, or no longer usable: opened again below
    }
    UniqueKey key;
    if (const long opened = Open(Radio, access, key); opened != platform::kSuccess) return opened;
    Keep(Radio, access, std::move(key));
    return call(kept_.front().key.get());
}

std::optional<std::string> RegData::ReadString(const HostText& Radio, const HostText& Setting) const {
    uint8_t buffer[kStringBufferSize];
    uint32_t size = 0;
    const long read = WithKey(Radio, Access::Read, [&](KeyHandle key) {
        size = sizeof buffer;
        return named_.QueryValue(key, Setting, nullptr, buffer, &size);
    });
    if (read != platform::kSuccess) return std::nullopt;
    // The stored text has no terminating zero: it ends at the bytes read, or at a zero within them.
    const uint8_t* begin = buffer;
    const uint8_t* end = begin + std::min<uint32_t>(size, sizeof buffer);
    return std::string(begin, std::find(begin, end, uint8_t{0}));
}

bool RegData::SetString(const HostText& Radio, const HostText& Setting, const HostText& value) const {
    return WithKey(Radio, Access::Write, [&](KeyHandle key) { return named_.SetText(key, Setting, value); }) ==
           platform::kSuccess;
}

std::optional<HostText> RegData::ReadText(const HostText& Radio, const HostText& Setting) const {
    if (!code_page_ || !named_.HasWideCalls()) {
        std::optional<std::string> bytes = ReadString(Radio, Setting);
        return bytes ? std::optional<HostText>(std::move(*bytes)) : std::nullopt;
    }
    uint8_t buffer[kWideTextUnits * 2];
    uint32_t type = 0, size = 0;
    const long read = WithKey(Radio, Access::Read, [&](KeyHandle key) {
        size = sizeof buffer;
        return named_.QueryValueWide(key, Setting, &type, buffer, &size);
    });
    if (read != platform::kSuccess) return std::nullopt;
    const uint8_t* begin = buffer;
    const uint8_t* end = begin + std::min<uint32_t>(size, sizeof buffer);
    if (!IsTextType(type)) {
        // Other data is taken as text as it is, as the ANSI read takes it: up to a zero byte.
        if (size > kStringBufferSize) return std::nullopt;
        return HostText(std::string(begin, std::find(begin, end, uint8_t{0})));
    }
    std::u16string wide;
    for (const uint8_t* unit = begin; unit + 1 < end; unit += 2) {
        const char16_t value = static_cast<char16_t>(unit[0] | unit[1] << 8);
        if (value == 0) break;
        wide += value;
    }
    std::string ansi;
    if (!CodePageHolds(*code_page_, wide, &ansi)) return HostText(std::move(ansi), std::move(wide), true);
    if (ansi.size() > kStringBufferSize) return std::nullopt;  // the ANSI read's buffer
    return HostText(std::move(ansi));
}

std::optional<uint32_t> RegData::ReadDWord(const HostText& Radio, const HostText& Setting) const {
    // A shorter value fills only its own bytes of the number.
    uint8_t bytes[4] = {};
    const long read = WithKey(Radio, Access::Read, [&](KeyHandle key) {
        std::fill(std::begin(bytes), std::end(bytes), uint8_t{0});
        uint32_t size = sizeof bytes;
        return named_.QueryValue(key, Setting, nullptr, bytes, &size);
    });
    if (read != platform::kSuccess) return std::nullopt;
    return platform::DwordValue(bytes);
}

std::optional<TypedValue> RegData::ReadValue(const HostText& Radio, const HostText& Setting) const {
    TypedValue value;
    // A value that does not fit is asked for again with the size the registry reported, or
    // twice the buffer when it reported none.
    const long read = WithKey(Radio, Access::Read, [&](KeyHandle key) {
        for (uint32_t capacity = 256;;) {
            value.data.resize(capacity);
            uint32_t size = capacity;
            const long result = named_.QueryValue(key, Setting, &value.type, value.data.data(), &size);
            if (result == platform::kSuccess) {
                value.data.resize(std::min(size, capacity));
                return result;
            }
            if (result != platform::kMoreData || capacity >= kMaxValueBytes) return result;
            capacity = std::min(kMaxValueBytes, size > capacity ? size : capacity * 2);
        }
    });
    if (read != platform::kSuccess) return std::nullopt;
    return value;
}

bool RegData::SetDWord(const HostText& Radio, const HostText& Setting, uint32_t value) const {
    const auto bytes = platform::DwordBytes(value);
    return WithKey(Radio, Access::Write, [&](KeyHandle key) {
               return named_.SetValue(key, Setting, platform::kRegDword, bytes.data(), bytes.size());
           }) == platform::kSuccess;
}

int16_t RegData::GetBinary(const HostText& Radio, const HostText& Setting, uint8_t* ByteArray,
                           int16_t ByteArraySize) const {
    // Without a buffer of at least one byte there is nothing the answer may be written to.
    if (!ByteArray || ByteArraySize <= 0) return 0;
    // A failed read may leave part of the data behind; the caller's buffer sees only a whole block.
    std::vector<uint8_t> scratch(static_cast<size_t>(ByteArraySize));
    uint32_t size = 0;
    const long read = WithKey(Radio, Access::Read, [&](KeyHandle key) {
        size = static_cast<uint32_t>(ByteArraySize);
        return named_.QueryValue(key, Setting, nullptr, scratch.data(), &size);
    });
    if (read != platform::kSuccess) {
        ByteArray[0] = 0;
        return 0;
    }
    std::memcpy(ByteArray, scratch.data(), std::min<size_t>(size, scratch.size()));
    return 1;
}

int16_t RegData::SetBinary(const HostText& Radio, const HostText& Setting, const uint8_t* ByteArray,
                           int16_t ByteArraySize) const {
    if (!ByteArray || ByteArraySize <= 0) return 0;
    const long written = WithKey(Radio, Access::Write, [&](KeyHandle key) {
        return named_.SetValue(key, Setting, platform::kRegBinary, ByteArray, static_cast<uint32_t>(ByteArraySize));
    });
    return written == platform::kSuccess ? 1 : 0;
}

}  // namespace tarnix::settings
