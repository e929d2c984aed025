// Letter case of names: Unicode simple case folding over UTF-8, the same in every locale,
// and text that is not UTF-8 left as its bytes.
#include <gtest/gtest.h>

#include "platform/posix/letter_case.h"

namespace tarnix::platform {
namespace {

TEST(LetterCase, SimpleFoldingOfOneCodePoint) {
    const struct {
        char32_t code, folded;
    } cases[] = {
        {U'A', U'a'},
        {U'z', U'z'},
        {U'1', U'1'},
        {U'Ä', U'ä'},
        {U'Р', U'р'},
        {U'Ё', U'ё'},
        {U'Σ', U'σ'},
        {U'ς', U'σ'},  // final sigma
        {U'Ω', U'ω'},
        {U'\u2126', U'ω'},
        {U'\u212A', U'k'},
        {U'Ａ', U'ａ'},  // Ohm, Kelvin, fullwidth
        {U'ẞ', U'ß'},
        {U'ß', U'ß'},
        {U'ﬀ', U'ﬀ'},  // no full (longer) folding
        {U'I', U'i'},
        {U'İ', U'İ'},
        {U'ı', U'ı'},  // not the Turkic mappings
        {U'\uAB70', U'\u13A0'},
        {U'\u13F8', U'\u13F0'},  // Cherokee folds to capitals
        {U'\U00010400', U'\U00010428'},
        {U'日', U'日'},
        {U'\u0345', U'ι'},
        {U'ᾈ', U'ᾀ'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.code));
        EXPECT_EQ(SimpleCaseFold(c.code), c.folded);
    }
}

TEST(LetterCase, NamesThatAreOneAndNamesThatAreTwo) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"TX-2000", "tx-2000", true},
        {"Funkgerät", "FUNKGERÄT", true},
        {"Радио", "РАДИО", true},
        {"Ραδιόφωνο", "ΡΑΔΙΌΦΩΝΟ", true},
        {"ΟΔΟΣ", "οδος", true},
        {"無線機", "無線機", true},
        {"ﾑｾﾝ", "ﾑｾﾝ", true},
        {"Straße", "STRAẞE", true},
        {"Straße", "STRASSE", false},  // simple folding: one code point to one
        {"ISTANBUL", "istanbul", true},
        {"İstanbul", "istanbul", false},
        {"ıSTANBUL", "ISTANBUL", false},
        {"Funkgerät", "Funkgerat", false},
        // Not UTF-8: the bytes as they are. Shift-JIS "ガ" and "ヌ" differ only in a trail byte
        // that reads as "K" or "k", and a cut sequence is not its neighbour.
        {"\x83\x4b", "\x83\x6b", false},
        {"\xc3", "\xe3", false},
        {"Funkger\xe4t", "Funkger\xc4T", false},
        {"Funkger\xe4t", "Funkger\xe4t", true},
        {"\xc0\x80", "\x00", false},             // an overlong NUL
        {"\xed\xa0\x80", "\xed\xa0\x80", true},  // a surrogate, as bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(FoldedUtf8(c.a) == FoldedUtf8(c.b), c.same);
    }
    EXPECT_EQ(FoldedUtf8("FUNKGERÄT"), "funkgerät");
    EXPECT_EQ(FoldedUtf8("Funkger\xc4T"), "Funkger\xc4T");
}

TEST(LetterCase, Utf8IsCheckedWhole) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},          {"abc", true},           {"ä", true},
        {"日本", true},      {"\U0010FFFF", true},    {"\xf4\x90\x80\x80", false},
        {"\xc3", false},     {"\xe6\x97", false},     {"\x80", false},
        {"\xc1\xbf", false}, {"\xe0\x9f\xbf", false}, {"\xed\xb0\x80", false},
        {"\xff", false},     {"a\xe4t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsUtf8(c.text), c.valid);
    }
}

}  // namespace
}  // namespace tarnix::platform
