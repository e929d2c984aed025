// Frequency text, the decimal character, list search, and the offset rules.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "fakes/fake_locale.h"
#include "frequency/frequency_text.h"
#include "frequency/offset_rules.h"

namespace tarnix::frequency {
namespace {

// The digit serves as both width and precision. The precision supplies the leading zeros: at 3
// places a fraction of 25 prints as "025", where a bare "25" after the decimal mark would read as
// a quarter of a megahertz.
TEST(FrequencyPatterns, PlacesDigitGoesIntoBothPlaces) {
    EXPECT_EQ(PatternFor(kFrequencyPattern, 3), "%d%c%3.3d");
    EXPECT_EQ(PatternFor(kFrequencyPattern, 1), "%d%c%1.1d");
    EXPECT_EQ(PatternFor(kOffsetPattern, 2), "%d%c%2.2d MHz");
    EXPECT_EQ(PatternFor(kOffsetPattern, 6), "%d%c%6.6d MHz");
    EXPECT_STREQ(kKilohertzPattern, "%3.3d kHz");
    const int32_t divisors[] = {100, 100000, 10000, 1000, 100, 10, 1, 100};
    // The divisor cuts the six-digit hertz remainder down to the places shown: for 146520000 at 2
    // places, 520000 / 10000 gives 52. The first and last entries, for places 0 and 7, are the
    // divisor of places 4.
    for (int32_t places = 0; places <= 7; ++places) EXPECT_EQ(PlacesDivisor(places), divisors[places]) << places;
    // Other places read as places 4, so no pattern ever holds anything but a digit 1-6.
    for (int32_t places : {0, 7, 10, -1, -48, INT_MIN, INT_MAX}) {
        EXPECT_EQ(PatternFor(kFrequencyPattern, places), "%d%c%4.4d") << places;
        EXPECT_EQ(PlacesDivisor(places), 100) << places;
    }
}

// The text is megahertz, the decimal character, then the remainder divided by PlacesDivisor:
// 146525999 at 3 places gives 146 and 525999 / 1000 = 525, with no rounding up. The sign has to be
// written on its own, because the whole part of -500000 is 0 and could not carry it.
TEST(FrequencyText, MegahertzWithTheGivenDecimalCharacter) {
    const struct {
        int32_t f, places, decimal;
        const char* text;
    } cases[] = {
        {146520000, 3, '.', "146.520"},
        {146520000, 2, '.', "146.52"},
        {146520000, 4, '.', "146.5200"},
        {146520000, 6, '.', "146.520000"},
        {146520000, 1, '.', "146.5"},
        {146520000, 5, '.', "146.52000"},
        {146520000, 3, ',', "146,520"},
        {146525123, 6, '.', "146.525123"},
        {146525999, 3, '.', "146.525"},  // truncates
        {7125000, 3, '.', "7.125"},
        {146000000, 3, '.', "146.000"},
        {0, 3, '.', "0.000"},
        {999999, 2, '.', "0.99"},
        {INT_MAX, 6, '.', "2147.483647"},
        {146520000, 3, 0x100 + ',', "146,520"},  // only the low 8 bits count
        {146520000, 3, 0, "146"},                // a zero character ends the text
        // Places outside 1 to 6 as places 4.
        {146520000, 0, '.', "146.5200"},
        {146520000, 7, '.', "146.5200"},
        {146520000, -1, '.', "146.5200"},
        {146520000, 100, '.', "146.5200"},
        // A negative frequency: one minus sign, then the magnitude.
        {-146520000, 3, '.', "-146.520"},
        {-500000, 3, '.', "-0.500"},
        {INT_MIN, 6, '.', "-2147.483648"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFrequencyToText(c.f, c.places, c.decimal), c.text) << c.f << " places " << c.places;
}

// The texts are written digit by digit; they are what the patterns give through printf.
TEST(FrequencyText, AgreesWithThePatterns) {
    // Reference version built on printf. The magnitude is taken in 64 bits because negating
    // INT_MIN overflows 32; its 2147483648 then splits into 2147 and 483648, which both fit the
    // int that %d expects.
    const auto printed = [](const char* pattern, int32_t hertz, int32_t places, char decimal) {
        const int64_t magnitude = hertz < 0 ? -int64_t{hertz} : hertz;
        char text[64];
        std::snprintf(text, sizeof text, PatternFor(pattern, places).c_str(), static_cast<int>(magnitude / 1000000),
                      static_cast<int>(static_cast<unsigned char>(decimal)),
                      static_cast<int>(magnitude % 1000000 / PlacesDivisor(places)));
        // Building the string from a char pointer stops at the first zero, so a zero decimal
        // character leaves only the whole megahertz, as the conversion must.
        return (hertz < 0 ? "-" : "") + std::string(text);
    };
    // Places run one or more beyond 1 to 6 on both sides, so the fallback to places 4 is compared
    // as well. '\xB7' is negative where char is signed and must still come out as the same single
    // byte.
    for (int32_t hertz : {0, 1, 999999, 1000000, 7125000, 146525123, 999999999, INT_MAX, -1, -5000000, INT_MIN})
        for (int32_t places = -1; places <= 8; ++places)
            for (char decimal : {'.', ',', '\xB7', '\0'}) {
                EXPECT_EQ(ConvertFrequencyToText(hertz, places, decimal),
                          printed(kFrequencyPattern, hertz, places, decimal))
                    << hertz << " " << places;
                // Offsets under 1 MHz in magnitude are written in kilohertz, so kOffsetPattern
                // describes only the others.
                if (hertz <= -1000000 || hertz >= 1000000) {
                    EXPECT_EQ(ConvertOffsetFrequencyToText(hertz, places, decimal),
                              printed(kOffsetPattern, hertz, places, decimal))
                        << hertz << " " << places;
                }
            }
}

// The unit is chosen by magnitude, so -600000 stays in kilohertz. Kilohertz are cut to whole ones
// and filled to three digits, 12500 giving "012 kHz", and ignore both places and decimal
// character. At exactly 1000000 the text changes to megahertz.
TEST(OffsetText, KilohertzBelowOneMegahertzElseMegahertz) {
    const struct {
        int32_t of, places;
        char decimal;
        const char* text;
    } cases[] = {
        {600000, 2, '.', "600 kHz"},          {25000, 2, '.', "025 kHz"},
        {12500, 2, '.', "012 kHz"},           {0, 2, '.', "000 kHz"},
        {999999, 2, '.', "999 kHz"},          {5000000, 2, '.', "5.00 MHz"},
        {1600000, 2, '.', "1.60 MHz"},        {7600000, 1, '.', "7.6 MHz"},
        {1000000, 3, ',', "1,000 MHz"},       {25000000, 1, ',', "25,0 MHz"},
        {5000000, 0, '.', "5.0000 MHz"},      {5000000, 9, '.', "5.0000 MHz"},
        {INT_MAX, 6, '.', "2147.483647 MHz"}, {-600000, 2, '.', "-600 kHz"},
        {-5000000, 2, '.', "-5.00 MHz"},      {INT_MIN, 6, '.', "-2147.483648 MHz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertOffsetFrequencyToText(c.of, c.places, c.decimal), c.text) << c.of << " places " << c.places;
}

// A zero decimal character makes the conversion call the given function, once per conversion; the
// counter shows when that happens.
TEST(OffsetText, FetchesTheObjectsDecimalCharacterOnlyWhileItIsZero) {
    int fetched = 0;
    auto fetch = [&] {
        ++fetched;
        return ',';
    };
    EXPECT_EQ(ConvertOffsetFrequencyToText(5000000, 2, 0, fetch), "5,00 MHz");
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(ConvertOffsetFrequencyToText(600000, 2, 0, fetch), "600 kHz");  // fetched even when not shown
    EXPECT_EQ(fetched, 2);
    // The fetch function would return a comma, so the point in the text and the unchanged count
    // both show that a nonzero character is used as given.
    EXPECT_EQ(ConvertOffsetFrequencyToText(5000000, 2, '.', fetch), "5.00 MHz");
    EXPECT_EQ(fetched, 2);
}

TEST(DecimalSeparator, FirstCharacterOfTheUsersSettingOrAPoint) {
    const struct {
        std::string setting;
        char decimal;
        fakes::LeadBytes lead;
    } cases[] = {{".", '.', {}},
                 {",", ',', {}},
                 {"", '.', {}},
                 {std::string(1, '\0'), '.', {}},
                 {",.", ',', {}},
                 {"'", '\'', {}},
                 {"\xB7", '\xB7', {}},                 // a single byte of its own ("·" in 1252)
                 {"\x81\x44", '.', fakes::kShiftJis},  // "．": its lead byte alone is no character
                 {"\x81\x44", '\x81', {}},             // the same bytes are two characters elsewhere
                 {"\xA5", '\xA5', fakes::kShiftJis}};  // a half-width katakana is one byte
    for (const auto& c : cases) {
        fakes::FakeLocale locale(c.setting, c.lead);
        EXPECT_EQ(FetchDecimalSeparator(locale), c.decimal) << c.setting;
        EXPECT_EQ(locale.asked, 1);
    }
}

TEST(FrequencyStrToLong, MegahertzKilohertzAndBothDecimalMarks) {
    const struct {
        std::string text;
        int32_t f;
    } cases[] = {
        {"146.52", 146520000},
        {"146,52", 146520000},
        {"146.525 MHz", 146525000},
        {"146.525mhz", 146525000},
        {"146.5212345", 146521234},
        {"146520", 146520000},    // six digits without decimals: kilohertz
        {"146520.0", 146520000},  // a fraction of 0 does not prevent it
        {"99999", 0},             // five digits are megahertz, too many of them
        {"100000", 100000000},    // six are kilohertz
        {"446", 446000000},
        {"7125 kHz", 7125000},
        {"7125.5 kHz", 7125500},
        {"7125.5 KHZ", 7125500},
        {"146.5k", 146500},
        // Kilohertz with a fraction below one hertz: the millihertz are cut, never rounded.
        {"7125.0005 kHz", 7125000},
        {"7125.0009 kHz", 7125000},
        {"7125,0015k", 7125001},
        {"7125.9999 kHz", 7125999},
        {"146.520999k", 146520},
        {"0.0009k", 0},
        {"999999.9999k", 999999999},
        {"2147483.6479 kHz", INT_MAX},  // rounded, it would leave the range
        {"", 0},
        {"abc", 0},
        {"-5", 0},
        {"-146.52", 0},
        {"146.-52", 0},  // a negative fraction zeroes both
        {"146.52.3", 146000052},
        {" 146.52", 146520000},
        {"\t\r\n146.52", 146520000},
        {"+146.52", 146520000},
        {"146.52 ", 146520000},  // blanks at the end of the fraction go
        {"146.5x", 146000005},   // the fraction reader stops at the first non-digit
        {"146. 5", 146050000},   // leading white space of the fraction is skipped
        {"146.", 146000000},
        {".52", 520000},
        {",5", 500000},
        {"146.5,2", 146000005},  // the first mark is the decimal mark
        {"1.000001", 1000001},
        {"0.000001", 1},
        {"M146", 0},
        {"1K2M3", 1000},  // cut at the K before looking for an M
        // Limits of the 19-character text buffer.
        {"146.520000000000000009", 146520000},
        {"                   146", 0},
        {"0000000000000000146", 146000000},
        {"00000000000000001465", 146000000},
        {"000000000000000014.5", 14000000},  // the mark is the last character read; its fraction is not
        // Beyond the signed 32-bit range there is no frequency.
        {"2147.483647", INT_MAX},
        {"2147.483648", 0},
        {"2148", 0},
        {"4294.967296", 0},
        {"2147483.647 kHz", INT_MAX},
        {"2147484 kHz", 0},
        {"9999999999999999999", 0},
        {"99999999999", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FrequencyStrToLong(c.text), c.f) << '"' << c.text << '"';
}

// In a double-byte code page a trail byte may be "K", "k", "M" or "m": it is part of its
// character and never a unit. Shift-JIS: "メガ" is 83 81 83 4B, "ヌ" 83 6B, "ギ" 83 4D,
// "ヘルツ" 83 77 83 8B 83 63, "カ" 83 4A; the other code pages share the lead byte A4.
TEST(FrequencyStrToLong, TrailBytesOfDoubleByteCharactersAreNoLetters) {
    const struct {
        const fakes::LeadBytes* lead;
        std::string text;
        int32_t f;
    } cases[] = {
        {&fakes::kShiftJis, "146.52\x83\x81\x83\x4B", 146000052},  // "146.52メガ", as in a single-byte page
        {&fakes::kShiftJis, "146.52 \x83\x81\x83\x4B\x83\x77\x83\x8B\x83\x63", 146000052},
        {&fakes::kShiftJis, "146.52\x83\x6B", 146000052},  // "146.52ヌ"
        {&fakes::kShiftJis, "446\x83\x4B", 446000000},     // "446ガ" is no kilohertz
        {&fakes::kShiftJis, "446\x83\x4A", 446000000},     // "446カ", its pair
        {&fakes::kShiftJis, "146\x83\x4D.5", 146500000},   // "146ギ.5": no "M" cut
        {&fakes::kShiftJis, "7125\x83\x4AkHz", 7125000},   // a "k" of its own still counts
        {&fakes::kShiftJis, "446\xB6K", 446000},           // B6 is a one-byte katakana
        {&fakes::kShiftJis, "1234567890123456.5\x83", 0},  // a lead byte cut off at 19
        {&fakes::kGbk, "446\xA4\x4B", 446000000},
        {&fakes::kGbk, "446\xA4\x6B", 446000000},
        {&fakes::kUnifiedHangul, "446\xA4\x4B", 446000000},
        {&fakes::kBig5, "446\xA4\x6B", 446000000},
        {&fakes::kBig5, "146.52\xA4\x4B", 146000052},
    };
    for (const auto& c : cases) {
        fakes::FakeLocale locale(".", *c.lead);
        EXPECT_EQ(FrequencyStrToLong(c.text, locale), c.f) << '"' << c.text << '"';
        EXPECT_EQ(
            IsFrequencyInList("1\t" + c.text.substr(0, 11), FrequencyStrToLong(c.text.substr(0, 11), locale), locale),
            1)
            << '"' << c.text << '"';
    }
    // The same bytes in a single-byte code page: the "K" is a unit.
    fakes::FakeLocale single_byte;
    EXPECT_EQ(FrequencyStrToLong("446\x83\x4B", single_byte), 446000);
}

// Positions count from 0, and -1 means no match. An empty item reads as frequency 0, so searching
// for 0 finds it, even in an empty list, which counts as one empty item. After an item is cut, the
// search goes on behind its tab and not behind the eleventh character, so the "1" in the last case
// is still position 1.
TEST(IsFrequencyInList, PositionsFollowTheTabs) {
    const struct {
        std::string list;
        int32_t f;
        int32_t position;
    } cases[] = {
        {"146.520\t147.000", 147000000, 1},
        {"146.520\t147.000", 146520000, 0},
        {"146.520\t147.000", 145000000, -1},
        {"", 0, 0},
        {"", 146520000, -1},
        {"146.52\t", 0, 1},                // the empty last item
        {"\t\t146.52", 146520000, 2},      // empty items still count
        {"146.52\t146.52", 146520000, 0},  // the first match
        {"7125 kHz\t146520\t446", 446000000, 2},
        {"146.5200000000\t1", 146520000, 0},  // cut to 11 characters, still 146.52
        {"00000000000146.52\t1", 0, 0},       // only "00000000000" is read
        {"00000000000146.52\t1", 1000000, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFrequencyInList(c.list, c.f), c.position) << c.list;
}

// The reader returns the number of items read so far, so the items get the values 1, 2, 3 and 4.
// None equals 99, which forces a walk through the whole list, the empty item included.
TEST(IsFrequencyInList, ReadsEachItemThroughTheGivenReaderAtMostElevenCharacters) {
    std::vector<std::string> items;
    auto read = [&](std::string_view item) {
        items.emplace_back(item);
        return static_cast<int32_t>(items.size());
    };
    EXPECT_EQ(IsFrequencyInList("a\tbbbbbbbbbbbbbbbbbb\t\tc", 99, read), -1);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "bbbbbbbbbbb", "", "c"}));
    // Clearing the items also restarts the reader's values at 1, so the second item, "b", matches
    // 2 at position 1.
    items.clear();
    EXPECT_EQ(IsFrequencyInList("a\tb\tc", 2, read), 1);
    EXPECT_EQ(items.size(), 2u);  // stops at the match
}

// Each bound belongs to the row above it: 29999999 still gets 100000, while 30000000 gets 1000000.
// Frequencies from 500000000 up share the last offset, and zero and negative ones fall into the
// first row.
TEST(StandardOffset, FirstRowWhoseBoundTheFrequencyLiesBelow) {
    const struct {
        int32_t f, offset;
    } cases[] = {
        {29999999, 100000},   {30000000, 1000000},  {54999999, 1000000},   {55000000, 600000},     {146520000, 600000},
        {199999999, 600000},  {200000000, 1600000}, {299999999, 1600000},  {300000000, 5000000},   {449999999, 5000000},
        {450000000, 3000000}, {499999999, 3000000}, {500000000, 25000000}, {1296000000, 25000000}, {INT_MAX, 25000000},
        {0, 100000},          {-5, 100000},         {INT_MIN, 100000},
    };
    for (const auto& c : cases) EXPECT_EQ(GetOffsetForFrequency(c.f), c.offset) << c.f;
}

// The directions are those of CalcTxFrequency: 1 transmits below the receive frequency, 2 above
// it, 0 on it. The cases sit one hertz apart around each edge because the edges differ: 146400000
// still has a shift, 147400000 no longer has one, and at 147000000 the direction turns from 1 to
// 2.
TEST(RepeaterShift, BoundsIncludedOrExcludedAsTheTableSays) {
    const struct {
        int32_t f, direction;
    } cases[] = {
        {145099999, 0}, {145100000, 1}, {145500000, 1}, {145500001, 0}, {145999999, 0},  {146000000, 2}, {146400000, 2},
        {146400001, 0}, {146599999, 0}, {146600000, 1}, {146999999, 1}, {147000000, 2},  {147399999, 2}, {147400000, 0},
        {147599999, 0}, {147600000, 1}, {148000000, 1}, {148000001, 0}, {439999999, 0},  {440000000, 2}, {445000000, 2},
        {445000001, 1}, {450000000, 1}, {450000001, 0}, {0, 0},         {-146000000, 0}, {INT_MIN, 0},   {INT_MAX, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetARSOffset(c.f), c.direction) << c.f;
}

// The offset is the distance between the two frequencies, and the shift is 1 when transmit is
// lower, 2 when higher. Equal frequencies, or a distance the radio type cannot use, give the
// standard offset of the receive frequency instead. An unusable distance is reported as shift 3,
// but as -1 for type 1. For type 1 the equal case also depends on the standard offset: 3000000
// gives shift 0, while 25000000, over the limit of that type, gives -1.
TEST(CalcOffsetFrequency, DistanceDirectionAndTheUsableOffsetRules) {
    const struct {
        int32_t radio_type, rf, tf, offset, shift;
    } cases[] = {
        {0, 146940000, 146340000, 600000, 1},
        {0, 146340000, 146940000, 600000, 2},
        {0, 146520000, 146520000, 600000, 0},
        {1, 1296000000, 1296000000, 25000000, -1},
        {1, 466000000, 466000000, 3000000, 0},
        {0, 146520000, 146545000, 600000, 3},  // 25000 is no multiple of 50000
        {0, 146520000, 146570000, 50000, 2},
        {0, 50000000, 149950000, 99950000, 2},  // the largest usable distance
        {0, 50000000, 150000000, 1000000, 3},   // 100000000 is too large
        {1, 146520000, 146526250, 6250, 2},
        {1, 146520000, 146525000, 5000, 2},
        {1, 146520000, 146521000, 600000, -1},  // a multiple of neither
        {1, 146520000, 166470000, 19950000, 2},
        {1, 146520000, 166520000, 600000, -1},  // 20000000 is too large
        {1, 146520000, 146513750, 6250, 1},
        {2, 146520000, 146521000, 1000, 2},  // other radio types take every distance
        {-1, 146521000, 146520000, 1000, 1},
        {2, 146520000, 146520000, 600000, 0},
        // Distances that leave the 32-bit range are no usable offset for any radio type.
        {2, INT_MAX, INT_MIN, 25000000, 3},
        {2, INT_MIN, INT_MAX, 100000, 3},
        {0, INT_MIN, INT_MAX, 100000, 3},
        {1, INT_MAX, INT_MIN, 25000000, -1},
        {2, 0, INT_MAX, INT_MAX, 2},  // just fits
    };
    // Type 0 needs a multiple of 50000 below 100000000, type 1 a multiple of 5000 or 6250 below
    // 20000000. INT_MAX to INT_MIN is a distance of 4294967295, which must be found out of range
    // and not wrap to a small number.
    for (const auto& c : cases) {
        const OffsetAndShift result = CalcOffsetFrequency(c.radio_type, c.rf, c.tf);
        EXPECT_EQ(result.offset, c.offset) << c.radio_type << " " << c.rf << " " << c.tf;
        EXPECT_EQ(result.shift, c.shift) << c.radio_type << " " << c.rf << " " << c.tf;
    }
}

// The substitute returns 777, which no row of the standard table tested above gives, so an offset
// of 777 can only have come from it.
TEST(CalcOffsetFrequency, StandardOffsetsComeFromTheGivenFunction) {
    std::vector<int32_t> asked;
    auto standard = [&](int32_t f) {
        asked.push_back(f);
        return 777;
    };
    EXPECT_EQ(CalcOffsetFrequency(2, 146520000, 146520000, standard).offset, 777);
    EXPECT_EQ(asked, std::vector<int32_t>{146520000});
    asked.clear();
    // The distance of 25000 is no multiple of 50000, so type 0 falls back to the standard offset.
    // The function must be asked about the receive frequency, 146520000, and not the transmit one.
    const OffsetAndShift unusable = CalcOffsetFrequency(0, 146520000, 146545000, standard);
    EXPECT_EQ(unusable.offset, 777);
    EXPECT_EQ(unusable.shift, 3);
    EXPECT_EQ(asked, std::vector<int32_t>{146520000});
    asked.clear();
    // A usable distance is returned as it is, and the empty list shows that the standard function
    // was not even called.
    EXPECT_EQ(CalcOffsetFrequency(0, 146940000, 146340000, standard).offset, 600000);
    EXPECT_TRUE(asked.empty());
}

// Direction 1 subtracts the offset, 2 adds it, 3 gives -1, and other values return the receive
// frequency untouched, whatever the offset. -1 also marks a result outside 32 bits: 0 minus
// INT_MIN would be 2147483648, one too many. A negative result is not a failure in itself, as
// 100000 - 600000 = -500000 shows, so callers must compare with -1 and not test the sign.
TEST(CalcTxFrequency, ByDirection) {
    const struct {
        int32_t rf, of, shift, tf;
    } cases[] = {
        {146940000, 600000, 1, 146340000},
        {146940000, 600000, 2, 147540000},
        {146940000, 600000, 0, 146940000},
        {146940000, 600000, 3, -1},
        {146940000, 600000, 4, 146940000},
        {146940000, 600000, 5, 146940000},
        {146940000, 600000, -1, 146940000},
        {100000, 600000, 1, -500000},
        // Beyond the signed 32-bit range there is no transmit frequency.
        {INT_MAX, 1, 2, -1},
        {INT_MIN, 1, 1, -1},
        {INT_MAX - 1, 1, 2, INT_MAX},
        {0, INT_MIN, 1, -1},
        {INT_MAX, INT_MAX, 0, INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(CalcTxFrequency(c.rf, c.of, c.shift), c.tf) << c.rf << " " << c.shift;
}

}  // namespace
}  // namespace tarnix::frequency
