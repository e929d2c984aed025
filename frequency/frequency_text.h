// Frequencies (signed 32-bit hertz) to display text and back, the decimal character, and
// the search of a TAB-separated list of frequency texts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/locale.h"

namespace tarnix::frequency {

// The patterns, before the places digit is put in at their 6th and 8th characters.
inline constexpr char kFrequencyPattern[] = "%d%c%4.4d";
inline constexpr char kOffsetPattern[] = "%d%c%4.4d MHz";
inline constexpr char kKilohertzPattern[] = "%3.3d kHz";

// Longest text FrequencyStrToLong reads, and longest item of IsFrequencyInList.
constexpr std::size_t kFrequencyTextLength = 19;
constexpr std::size_t kListItemLength = 11;

// Places outside 1 to 6 are shown as places 4 (the divisor 100 of the divisor table).
int32_t EffectivePlaces(int32_t places);
// What the sub-megahertz remainder is divided by for the places.
int32_t PlacesDivisor(int32_t places);
// A pattern with the places digit put in.
std::string PatternFor(const char* pattern, int32_t places);

// The user's decimal character, or '.' when the platform gives none.
char FetchDecimalSeparator(platform::Locale& locale);

// A short text held in place: what the frequency texts are written into, digit by digit.
class ShortText {
public:
    static constexpr std::size_t kCapacity = 24;  // "-2147.483648 MHz" is the longest
    std::string_view view() const { return {text_, size_}; }
    void Put(char c) {
        if (size_ < kCapacity) text_[size_++] = c;
    }
    void Put(std::string_view text) {
        for (char c : text) Put(c);
    }

private:
    char text_[kCapacity];
    std::size_t size_ = 0;
};

// Whole megahertz, the decimal character and the remainder digits, as kFrequencyPattern
// shows them. A negative frequency is shown as its magnitude after one minus sign. The text
// ends at a zero character.
ShortText FrequencyText(int32_t f, int32_t places, int32_t decimal);
std::string ConvertFrequencyToText(int32_t f, int32_t places, int32_t decimal);

// Below 1 MHz whole kilohertz ("600 kHz"), else megahertz with the decimal character
// ("5.00 MHz"). A negative offset is its magnitude's text after one minus sign.
std::string ConvertOffsetFrequencyToText(int32_t of, int32_t places, char decimal);

// The same with the object's decimal character: while it is still 0, fetch() (the object's
// own GetDecimalSeparator, which stores it) gives it first.
std::string ConvertOffsetFrequencyToText(int32_t of, int32_t places, char object_decimal,
                                         const std::function<char()>& fetch);

// Text typed by the user, in megahertz or kilohertz with "." or "," as decimal mark.
// Only the first 19 characters count. No digits, a negative number, or a frequency
// beyond the signed 32-bit range (2147.483647 MHz) gives 0. The letters and marks are
// characters of the locale's code page: the trail byte of a double-byte character is never
// taken for "K", "M" or a mark. Without a locale the text is read as single-byte text.
int32_t FrequencyStrToLong(std::string_view text, platform::Locale& locale);
int32_t FrequencyStrToLong(std::string_view text);

// Position of the first item of a TAB-separated list that reads (through read, the object's
// own FrequencyStrToLong) as f, or -1. Positions follow the TABs; only the first 11
// characters of an item are read.
int32_t IsFrequencyInList(std::string_view list, int32_t f, const std::function<int32_t(std::string_view)>& read);
int32_t IsFrequencyInList(std::string_view list, int32_t f, platform::Locale& locale);
int32_t IsFrequencyInList(std::string_view list, int32_t f);

}  // namespace tarnix::frequency
