/*
 * Converts text between UTF-16 and a small double-byte encoding, then applies buffer rules to the
 * result. ToAnsi and ToWide first record the text they were given, then run Encode or Decode and
 * pass the whole result to Deliver, which reports a length, copies or refuses. Encode and Decode
 * keep no state, so a test can call them directly to work out the text it expects.
 */
#include "fakes/fake_code_page.h"

#include <algorithm>

namespace tarnix::fakes {
namespace {

constexpr char16_t kFirstDouble = 0x4E00;
constexpr int kLeads = 0x9F - 0x81 + 1, kTrails = 0xFE - 0x40 + 1;
constexpr char16_t kReplacement = 0xFFFD;

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsDouble(char16_t unit) { return unit >= kFirstDouble && unit < kFirstDouble + kLeads * kTrails; }
bool IsSingle(char16_t unit) { return unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF); }

// An empty out is a length query, answered with the number of units needed. A buffer that is too
// small gets nothing, not even a prefix, and no terminator is counted or added.
template <class Out, class In>
std::size_t Deliver(const Out& converted, const In& in, std::span<typename Out::value_type> out) {
    if (in.empty()) return 0;
    if (out.empty()) return converted.size();
    if (converted.size() > out.size()) return 0;  // the buffer is too small
    std::copy(converted.begin(), converted.end(), out.begin());
    return converted.size();
}

}  // namespace

bool FakeCodePage::Representable(char16_t unit) { return IsSingle(unit) || IsDouble(unit); }

std::string FakeCodePage::Encode(std::u16string_view wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char16_t unit = wide[i];
        if (IsSingle(unit)) {
            out += static_cast<char>(unit);
        } else if (IsDouble(unit)) {
            // Lead and trail are the quotient and remainder by kTrails (191): U+4EC8 has index
            // 200, so 200 / 191 = 1 and 200 % 191 = 9 give 0x82 0x49.
            const int index = unit - kFirstDouble;
            out += static_cast<char>(0x81 + index / kTrails);
            out += static_cast<char>(0x40 + index % kTrails);
        } else {
            if (IsHigh(unit) && i + 1 < wide.size() && IsLow(wide[i + 1])) ++i;  // a pair is one character
            out += '?';
        }
    }
    return out;
}

std::u16string FakeCodePage::Decode(std::string_view ansi) {
    std::u16string out;
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        const auto byte = static_cast<unsigned char>(ansi[i]);
        if (byte < 0x80 || byte >= 0xA0) {
            out += static_cast<char16_t>(byte);
            continue;
        }
        const auto trail = i + 1 < ansi.size() ? static_cast<unsigned char>(ansi[i + 1]) : 0;
        if (byte >= 0x81 && trail >= 0x40 && trail <= 0xFE) {
            out += static_cast<char16_t>(kFirstDouble + (byte - 0x81) * kTrails + (trail - 0x40));
            ++i;
        } else {
            // Just one byte is used up, so the byte after a bad lead is decoded in its own right:
            // 0x81 0x20 gives U+FFFD and a space.
            out += kReplacement;
        }
    }
    return out;
}

std::size_t FakeCodePage::ToAnsi(std::u16string_view wide, std::span<char> out) {
    wide_texts.emplace_back(wide);
    return Deliver(Encode(wide), wide, out);
}

std::size_t FakeCodePage::ToWide(std::string_view ansi, std::span<char16_t> out) {
    ansi_texts.emplace_back(ansi);
    return Deliver(Decode(ansi), ansi, out);
}

}  // namespace tarnix::fakes
