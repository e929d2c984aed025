// The per-radio settings store: named strings, 32-bit numbers and byte blocks kept under
// HKEY_CURRENT_USER\Software\Varnok\<radio>\Settings. A store keeps the keys it used open
// between calls, since opening one costs more than reading it. Every value is still read from
// the registry at each call, so what other objects and programs write is seen at once; a call
// that fails on a kept key opens the key again and is made once more, so a key that was
// deleted, or deleted and created again, is found as it is now.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/registry.h"
#include "settings/host_text.h"
#include "settings/settings_key.h"

namespace tarnix::settings {

// A value as the registry holds it.
struct TypedValue {
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// One store serves one thread at a time, as one object of an apartment does. Names and texts
// are the host's (HostText): inside the ANSI code page they are stored exactly as their ANSI
// text; outside it, through `wide` as the host's wide text. Without `wide`, a call with a
// name or text outside the code page is refused as a name that can form no key.
class RegData {
public:
    // Strings are read through a buffer of this many bytes; longer ones count as unreadable.
    static constexpr uint32_t kStringBufferSize = 255;

    // `code_page` tells the texts read back whether they came from outside it.
    explicit RegData(platform::Registry& registry, platform::WideRegistry* wide = nullptr,
                     platform::CodePage* code_page = nullptr)
        : registry_(registry), named_(registry, wide), code_page_(code_page), root_(kRoot) {}

    // The stored text, or nothing when the key or the value cannot be read.
    std::optional<std::string> ReadString(const HostText& Radio, const HostText& Setting) const;
    // The stored text, or Default (an absent Default gives an absent result).
    std::optional<std::string> GetString(const HostText& Radio, const HostText& Setting,
                                         const std::optional<std::string>& Default) const {
        std::optional<std::string> stored = ReadString(Radio, Setting);
        return stored ? stored : Default;
    }
    // Writes the text's bytes as REG_SZ without a terminating zero; false when nothing was written.
    bool SetString(const HostText& Radio, const HostText& Setting, const HostText& value) const;

    // The stored text for a host of wide strings, in one read of the wide value: a text the
    // code page holds is its ANSI text, as ReadString gives it (the ANSI read is that same
    // conversion), with the same limit of kStringBufferSize bytes; a text stored from outside
    // the code page is that wide text, of up to kWideTextUnits units. Without a code page or
    // wide calls, ReadString.
    std::optional<HostText> ReadText(const HostText& Radio, const HostText& Setting) const;
    static constexpr std::size_t kWideTextUnits = 2 * kStringBufferSize;

    // The number, or nothing when the key or the value cannot be read (or the value is longer than 4 bytes).
    std::optional<uint32_t> ReadDWord(const HostText& Radio, const HostText& Setting) const;
    uint32_t GetDWord(const HostText& Radio, const HostText& Setting, uint32_t Default) const {
        return ReadDWord(Radio, Setting).value_or(Default);
    }
    bool SetDWord(const HostText& Radio, const HostText& Setting, uint32_t value) const;

    // 1 when the block was read into ByteArray (at most ByteArraySize bytes), 0 otherwise.
    int16_t GetBinary(const HostText& Radio, const HostText& Setting, uint8_t* ByteArray, int16_t ByteArraySize) const;
    // 1 when the first ByteArraySize bytes of ByteArray were written, 0 otherwise.
    int16_t SetBinary(const HostText& Radio, const HostText& Setting, const uint8_t* ByteArray,
                      int16_t ByteArraySize) const;

    // The value with its type and all its bytes (up to kMaxValueBytes), or nothing.
    static constexpr uint32_t kMaxValueBytes = 1024 * 1024;
    std::optional<TypedValue> ReadValue(const HostText& Radio, const HostText& Setting) const;

    // Radios whose keys stay open at once; the one used longest ago is closed first.
    static constexpr std::size_t kKeptKeys = 4;

private:
    enum class Access { Read, Write };  // reading never creates the key; writing does

    struct KeptKey {
        HostText radio;
        Access access;
        platform::UniqueKey key;
    };

    // Makes call(key) on the radio's settings key and returns its result, or the failure to
    // open the key.
    template <class Call>
    long WithKey(const HostText& Radio, Access access, Call&& call) const;
    long Open(const HostText& Radio, Access access, platform::UniqueKey& key) const;
    // The kept key of the radio that serves the access, moved to the front; null when none.
    KeptKey* Kept(const HostText& Radio, Access access) const;
    void Keep(const HostText& Radio, Access access, platform::UniqueKey key) const;

    platform::Registry& registry_;
    NamedRegistry named_;
    platform::CodePage* code_page_;
    std::string root_;
    mutable std::vector<KeptKey> kept_;  // most recently used first; the keys are not the store's state
};

}  // namespace tarnix::settings
