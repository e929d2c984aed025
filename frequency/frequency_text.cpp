#include "frequency/frequency_text.h"

#include <cstdio>
#include <limits>
#include <optional>

#include "platform/characters.h"

namespace tarnix::frequency {

int32_t EffectivePlaces(int32_t places) { return places >= 1 && places <= 6 ? places : 4; }

int32_t PlacesDivisor(int32_t places) {
    static constexpr int32_t kDivisors[7] = {100, 100000, 10000, 1000, 100, 10, 1};
    return kDivisors[EffectivePlaces(places)];
}

std::string PatternFor(const char* pattern, int32_t places) {
    std::string out(pattern);
    out[5] = out[7] = static_cast<char>('0' + EffectivePlaces(places));
    return out;
}

char FetchDecimalSeparator(platform::Locale& locale) {
    const std::string separator = locale.DecimalSeparator();
    if (separator.empty() || separator[0] == 0) return '.';
    // The first byte of a character of several bytes (a user's full-width "．" in Japanese) is
    // no character of its own: the text would carry half a character, so a point stands in.
    return locale.CharacterLength(separator) > 1 ? '.' : separator[0];
}

namespace {

constexpr int64_t kHertzPerMegahertz = 1000000;

// Formats with a pattern of ours; the text ends at the first zero character, as the
// decimal character 0 would end it.
template <class... Args>
std::string Format(const std::string& pattern, Args... args) {
    char text[64];
    std::snprintf(text, sizeof text, pattern.c_str(), args...);
    return std::string(text);
}

// The decimal digits of value, at least `digits` of them (zero-filled), as %N.Nd writes them.
void PutDigits(ShortText& out, uint32_t value, int digits) {
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 20);
    while (n < digits && n < 20) reversed[n++] = '0';
    while (n > 0) out.Put(reversed[--n]);
}

// A magnitude's megahertz as the patterns show them ("%d%c%N.Nd", then the unit); the text
// ends at a zero decimal character, unit and all.
void PutMegahertz(ShortText& out, uint32_t magnitude, int32_t places, char decimal, std::string_view unit) {
    constexpr uint32_t kMegahertz = 1000000;
    PutDigits(out, magnitude / kMegahertz, 1);
    if (decimal == 0) return;
    out.Put(decimal);
    PutDigits(out, magnitude % kMegahertz / static_cast<uint32_t>(PlacesDivisor(places)), EffectivePlaces(places));
    out.Put(unit);
}

// Unsigned, so that the magnitude of the most negative number exists; in 32 bits, which a
// 32-bit processor divides without a call.
uint32_t Magnitude(int32_t value) {
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

}  // namespace

ShortText FrequencyText(int32_t f, int32_t places, int32_t decimal) {
    ShortText text;
    if (f < 0) text.Put('-');
    PutMegahertz(text, Magnitude(f), places, static_cast<char>(decimal & 0xFF), {});
    return text;
}

std::string ConvertFrequencyToText(int32_t f, int32_t places, int32_t decimal) {
    return std::string(FrequencyText(f, places, decimal).view());
}

std::string ConvertOffsetFrequencyToText(int32_t of, int32_t places, char decimal) {
    const uint32_t magnitude = Magnitude(of);
    if (magnitude < kHertzPerMegahertz) {
        const std::string text = Format(kKilohertzPattern, static_cast<int>(magnitude / 1000));
        return of < 0 ? "-" + text : text;
    }
    ShortText text;
    if (of < 0) text.Put('-');
    PutMegahertz(text, magnitude, places, decimal, " MHz");
    return std::string(text.view());
}

std::string ConvertOffsetFrequencyToText(int32_t of, int32_t places, char object_decimal,
                                         const std::function<char()>& fetch) {
    const char decimal = object_decimal != 0 ? object_decimal : fetch();
    return ConvertOffsetFrequencyToText(of, places, decimal);
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The integer reader: white space, one optional sign, decimal digits up to the first other
// character; no digits gives 0. It stops growing far above any frequency, so nothing overflows.
int64_t ReadInteger(std::string_view text) {
    constexpr int64_t kCap = 1000000000;  // far above 2147483647 hertz in megahertz and kilohertz
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < kCap) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

}  // namespace

namespace {

int32_t ReadFrequency(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    bool kilohertz = false;
    if (auto k = text.find('K'); k != std::string::npos) {
        kilohertz = true;
        text.resize(k);
    }
    if (auto m = text.find('M'); m != std::string::npos) text.resize(m);

    std::optional<std::string> fraction;
    auto mark = text.find('.');
    if (mark == std::string::npos) mark = text.find(',');
    if (mark != std::string::npos) {
        fraction = text.substr(mark + 1);
        text.resize(mark);
    }

    int64_t whole = ReadInteger(text);
    int64_t millionths = 0;
    if (fraction) {
        while (!fraction->empty() && fraction->back() == ' ') fraction->pop_back();
        if (fraction->size() < 7) fraction->resize(7, '0');
        fraction->resize(6);
        millionths = ReadInteger(*fraction);
    }
    if (whole < 0 || millionths < 0) whole = millionths = 0;
    // Six or more digits without decimals are kilohertz.
    if (millionths == 0 && whole > 99999) kilohertz = true;

    const int64_t hertz = kilohertz ? whole * 1000 + millionths / 1000 : whole * kHertzPerMegahertz + millionths;
    // A frequency the host cannot hold is no frequency, like text without digits.
    return hertz > std::numeric_limits<int32_t>::max() ? 0 : static_cast<int32_t>(hertz);
}

// What a byte of a double-byte character becomes before the text is read: no letter, digit,
// blank, sign or mark.
constexpr char kMasked = '\x7F';

}  // namespace

int32_t FrequencyStrToLong(std::string_view input, platform::Locale& locale) {
    std::string text(input.substr(0, kFrequencyTextLength));
    platform::MaskMultibyteCharacters(locale, text, kMasked);
    return ReadFrequency(std::move(text));
}

int32_t FrequencyStrToLong(std::string_view input) {
    return ReadFrequency(std::string(input.substr(0, kFrequencyTextLength)));
}

int32_t IsFrequencyInList(std::string_view list, int32_t f, const std::function<int32_t(std::string_view)>& read) {
    std::string item;
    item.reserve(kListItemLength);
    int32_t position = 0;
    for (char c : list) {
        if (c == '\t') {
            if (read(item) == f) return position;
            item.clear();
            ++position;
        } else if (item.size() < kListItemLength) {
            item += c;  // the rest of a long item is passed over up to its TAB
        }
    }
    return read(item) == f ? position : -1;
}

int32_t IsFrequencyInList(std::string_view list, int32_t f, platform::Locale& locale) {
    return IsFrequencyInList(list, f, [&](std::string_view item) { return FrequencyStrToLong(item, locale); });
}

int32_t IsFrequencyInList(std::string_view list, int32_t f) {
    return IsFrequencyInList(list, f, [](std::string_view item) { return FrequencyStrToLong(item); });
}

}  // namespace tarnix::frequency
