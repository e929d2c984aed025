// Regional settings for the native tests: the decimal separator the platform would give, and
// the lead bytes of a double-byte code page.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/locale.h"

namespace tarnix::fakes {

// Lead-byte ranges of the double-byte ANSI code pages, as GetCPInfo gives them.
using LeadBytes = std::vector<std::pair<uint8_t, uint8_t>>;
inline const LeadBytes kShiftJis{{0x81, 0x9F}, {0xE0, 0xFC}};  // 932
inline const LeadBytes kGbk{{0x81, 0xFE}};                     // 936
inline const LeadBytes kUnifiedHangul{{0x81, 0xFE}};           // 949
inline const LeadBytes kBig5{{0x81, 0xFE}};                    // 950

class FakeLocale final : public platform::Locale {
public:
    explicit FakeLocale(std::string separator = ".", LeadBytes lead = {})
        : separator(std::move(separator)), lead(std::move(lead)) {}
    std::string DecimalSeparator() override {
        ++asked;
        return separator;
    }
    std::size_t CharacterLength(std::string_view text) override {
        if (text.empty()) return 0;
        const auto byte = static_cast<uint8_t>(text[0]);
        for (const auto& [first, last] : lead)
            if (byte >= first && byte <= last && text.size() >= 2 && text[1] != 0) return 2;
        return 1;
    }

    std::string separator;  // empty: the platform gives none
    LeadBytes lead;         // empty: a single-byte code page
    int asked = 0;
};

}  // namespace tarnix::fakes
