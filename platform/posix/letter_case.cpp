#include "platform/posix/letter_case.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <optional>

namespace tarnix::platform {
namespace {

struct FoldPair {
    char32_t code;
    char32_t folded;
};

constexpr FoldPair kFolding[] = {
#include "platform/posix/case_folding.inc"
};

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point at the start of text and its length in bytes; nothing when the bytes there
// are not UTF-8 (a stray continuation, a cut sequence, an overlong form, a surrogate).
std::optional<std::pair<char32_t, std::size_t>> NextUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return std::nullopt;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return std::nullopt;
    return std::pair<char32_t, std::size_t>{code, length};
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string FoldedAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The environment's LC_CTYPE, asked once, without setlocale: the library must not change the
// locale of the program that loads it. Null in the C locale or when the locale is missing.
locale_t EnvironmentCtype() {
    static const locale_t ctype = [] {
        const locale_t found = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (found == static_cast<locale_t>(0)) return found;
        const std::string codeset = nl_langinfo_l(CODESET, found);
        // UTF-8, and the C locale's ASCII, in which texts are taken as UTF-8 (as Python does).
        if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") {
            freelocale(found);
            return static_cast<locale_t>(0);
        }
        return found;
    }();
    return ctype;
}

// The locale for this thread while it lives.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t locale) : saved_(uselocale(locale)) {}
    ~ThreadLocale() { uselocale(saved_); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t saved_;
};

// Text of another encoding, decoded by the C library (whose wide characters are Unicode) and
// folded into UTF-8; nothing when it is not valid in that encoding.
std::optional<std::string> FoldedIn(locale_t encoding, std::string_view text) {
    const ThreadLocale in(encoding);
    std::string out;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t wide = 0;
        std::size_t used = std::mbrtowc(&wide, text.data(), text.size(), &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) return std::nullopt;
        if (used == 0) used = 1;  // a NUL
        AppendUtf8(out, SimpleCaseFold(static_cast<char32_t>(wide)));
        text.remove_prefix(used);
    }
    return out;
}

}  // namespace

char32_t SimpleCaseFold(char32_t code) {
    const auto found = std::lower_bound(std::begin(kFolding), std::end(kFolding), code,
                                        [](const FoldPair& pair, char32_t c) { return pair.code < c; });
    return found != std::end(kFolding) && found->code == code ? found->folded : code;
}

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const auto next = NextUtf8(text);
        if (!next) return false;
        text.remove_prefix(next->second);
    }
    return true;
}

std::string FoldedUtf8(std::string_view text) {
    if (IsAscii(text)) return FoldedAscii(text);
    if (!IsUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto next = NextUtf8(text);
        AppendUtf8(out, SimpleCaseFold(next->first));
        text.remove_prefix(next->second);
    }
    return out;
}

std::string FoldedLetters(std::string_view text) {
    if (IsAscii(text)) return FoldedAscii(text);
    const locale_t other = EnvironmentCtype();
    if (other == static_cast<locale_t>(0)) return FoldedUtf8(text);
    if (auto folded = FoldedIn(other, text)) return *std::move(folded);
    // Never the key of a valid text: 0xFF is no byte of UTF-8.
    return "\xFF" + std::string(text);
}

bool LatinOneSpelling(std::string_view stored, std::string_view wanted) {
    if (EnvironmentCtype() != static_cast<locale_t>(0) || IsAscii(wanted) || IsUtf8(stored) || !IsUtf8(wanted))
        return false;
    std::string as_utf8;
    for (unsigned char c : stored) {
        if (c >= 0x80 && c < 0xA0) return false;
        AppendUtf8(as_utf8, c);
    }
    return FoldedUtf8(as_utf8) == FoldedUtf8(wanted);
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() == b.size() && IsAscii(a) && IsAscii(b))
        return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
            return lower(x) == lower(y);
        });
    return FoldedLetters(a) == FoldedLetters(b);
}

}  // namespace tarnix::platform
