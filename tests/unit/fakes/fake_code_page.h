// A double-byte ANSI code page for the native tests, so that text changes length when it
// crosses the boundary: ASCII and U+00A0..U+00FF take a byte each, U+4E00 and the 5920
// characters after it take a lead byte (0x81..0x9F) and a trail byte (0x40..0xFE), and every
// other unit (U+0080..U+009F, surrogates paired or not, the rest) becomes one '?'. Bytes
// that make no character become U+FFFD.
#pragma once
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace tarnix::fakes {

class FakeCodePage final : public platform::CodePage {
public:
    std::size_t ToAnsi(std::u16string_view wide, std::span<char> out) override;
    std::size_t ToWide(std::string_view ansi, std::span<char16_t> out) override;

    // The plain conversions, without the buffer rules.
    static std::string Encode(std::u16string_view wide);
    static std::u16string Decode(std::string_view ansi);
    // Whether a unit survives the way there and back.
    static bool Representable(char16_t unit);

    std::vector<std::u16string> wide_texts;  // every wide text handed over, as it was read
    std::vector<std::string> ansi_texts;     // every ANSI text handed over
};

}  // namespace tarnix::fakes
