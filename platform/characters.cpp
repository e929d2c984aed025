#include "platform/characters.h"

#include <algorithm>

namespace tarnix::platform {
namespace {

// 7-bit bytes are characters of their own in every code page the library meets; only the
// others ask the locale, so plain text costs nothing.
std::size_t LengthAt(Locale& locale, std::string_view text, std::size_t i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) return 1;
    return std::clamp<std::size_t>(locale.CharacterLength(text.substr(i)), 1, text.size() - i);
}

}  // namespace

std::size_t FindCharacter(Locale& locale, std::string_view text, char c) {
    for (std::size_t i = 0; i < text.size(); i += LengthAt(locale, text, i))
        if (text[i] == c) return i;
    return std::string_view::npos;
}

void MaskMultibyteCharacters(Locale& locale, std::string& text, char mask) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = LengthAt(locale, text, i);
        if (length > 1) std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(i), length, mask);
        i += length;
    }
}

}  // namespace tarnix::platform
