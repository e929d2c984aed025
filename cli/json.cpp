#include "cli/json.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace tarnix::cli {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead <= 0xdf ? 2 : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
    // No overlong forms, surrogates or code points beyond U+10FFFF.
    if ((lead == 0xe0 && byte(i + 1) < 0xa0) || (lead == 0xed && byte(i + 1) > 0x9f) ||
        (lead == 0xf0 && byte(i + 1) < 0x90) || (lead == 0xf4 && byte(i + 1) > 0x8f))
        return 0;
    return length;
}

// A byte written as the character of its code.
void AppendCode(std::string& out, unsigned char c) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
    out += escaped;
}

// Texts are bytes as the library keeps them: UTF-8 goes out as it is, control characters are
// escaped, and a byte that is not part of UTF-8 (an ANSI text) is written as the character of
// its code, so that the document is always valid JSON.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const std::size_t length = Utf8Length(text, i)) {
                out.append(text, i, length);
                i += length - 1;
            } else {
                AppendCode(out, c);
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    AppendCode(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// The environment's LC_CTYPE when its encoding is not UTF-8 (nor the C locale's ASCII, whose
// texts are taken as UTF-8); null otherwise. Asked once; the tool's own locale stays "C".
locale_t OtherEncoding() {
    static const locale_t other = [] {
        const locale_t found = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (found == static_cast<locale_t>(0)) return found;
        const std::string codeset = nl_langinfo_l(CODESET, found);
        if (codeset != "UTF-8" && codeset != "ANSI_X3.4-1968") return found;
        freelocale(found);
        return static_cast<locale_t>(0);
    }();
    return other;
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
        return;
    }
    const int tail = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0};
    out += static_cast<char>(kLead[tail] | (code >> (6 * tail)));
    for (int i = tail - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
}

// A text of the locale's encoding (Shift-JIS under ja_JP.SJIS, say) as UTF-8, which JSON is;
// a byte that is no character of it stays, and Quote writes it as the character of its code.
std::string AsUtf8(const std::string& text) {
    const locale_t other = OtherEncoding();
    if (other == static_cast<locale_t>(0)) return text;
    const locale_t saved = uselocale(other);
    std::string out;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < text.size();) {
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            out += text[at++];
        } else {
            AppendUtf8(out, static_cast<uint32_t>(wide));
            at += used == 0 ? 1 : used;
        }
    }
    uselocale(saved);
    return out;
}

}  // namespace

Json Json::Text(const std::string& value) { return Json(Kind::Text, value); }

Json& Json::Add(const std::string& name, Json value) {
    members_.emplace_back(name, std::move(value));
    return *this;
}

Json& Json::AddFirst(const std::string& name, Json value) {
    members_.emplace(members_.begin(), name, std::move(value));
    return *this;
}

std::string Json::Write() const {
    if (kind_ == Kind::Null || kind_ == Kind::Scalar) return scalar_;
    if (kind_ == Kind::Text) return Quote(AsUtf8(scalar_));
    const bool object = kind_ == Kind::Object;
    std::string out = object ? "{" : "[";
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) out += ",";
        if (object) out += Quote(members_[i].first) + ":";
        out += members_[i].second.Write();
    }
    return out + (object ? "}" : "]");
}

}  // namespace tarnix::cli
