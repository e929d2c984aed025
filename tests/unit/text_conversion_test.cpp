// The boundary's text conversion through a double-byte code page: wide text ends at its
// first zero, ANSI text keeps its zeros, lengths change on the way, and what the code page
// cannot represent becomes its replacement.
#include <gtest/gtest.h>

#include "fakes/fake_code_page.h"
#include "frame/text_conversion.h"

namespace tarnix::frame {
namespace {

TEST(TextConversion, WideToAnsi) {
    const struct {
        const char* name;
        std::u16string wide;
        std::string ansi;
    } cases[] = {
        {"empty", u"", ""},
        {"plain", u"146.52", "146.52"},
        {"up to the first zero", std::u16string(u"ab\0cd", 5), "ab"},
        {"a zero first", std::u16string(u"\0abc", 4), ""},
        {"a double-byte character", u"a\u4E00b",
         "a\x81\x40"
         "b"},
        {"an unpaired high surrogate",
         u"a\xD800"
         "b",
         "a?b"},
        {"an unpaired low surrogate at the end", u"a\xDC00", "a?"},
        {"a pair is one character", u"\xD83D\xDE00!", "?!"},
        {"latin letters", u"\u00E9t\u00E9", "\xE9t\xE9"},
    };
    for (const auto& c : cases) {
        fakes::FakeCodePage code_page;
        EXPECT_EQ(WideToAnsi(code_page, c.wide), c.ansi) << c.name;
        for (const std::u16string& seen : code_page.wide_texts)
            EXPECT_EQ(seen.find(u'\0'), std::u16string::npos) << c.name;  // nothing after the zero is read
    }
}

TEST(TextConversion, AnsiToWide) {
    const struct {
        const char* name;
        std::string ansi;
        std::u16string wide;
    } cases[] = {
        {"empty", "", u""},
        {"zeros are kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"a double-byte character", "\x81\x40z", u"\u4E00z"},
        {"a lead byte at the end", "a\x81", u"a\uFFFD"},
    };
    fakes::FakeCodePage code_page;
    for (const auto& c : cases) EXPECT_EQ(AnsiToWide(code_page, c.ansi), c.wide) << c.name;
}

// 7-bit text is the same in every code page: it never reaches the code page, and in mixed
// text only what follows the first other unit does.
TEST(TextConversion, SevenBitTextIsCopiedAcross) {
    fakes::FakeCodePage code_page;
    EXPECT_EQ(WideToAnsi(code_page, u"Mid-H \x7F~"), "Mid-H \x7F~");
    EXPECT_EQ(AnsiToWide(code_page, "146.520"), u"146.520");
    EXPECT_TRUE(code_page.wide_texts.empty());
    EXPECT_TRUE(code_page.ansi_texts.empty());

    EXPECT_EQ(WideToAnsi(code_page, u"ab\u4E00c\u00E9"),
              "ab\x81\x40"
              "c\xE9");
    // Measured, then converted: the rest twice, and nothing else.
    EXPECT_EQ(code_page.wide_texts, std::vector<std::u16string>(2, u"\u4E00c\u00E9"));
    EXPECT_EQ(AnsiToWide(code_page,
                         "146\xB7"
                         "52"),
              u"146\u00B7"
              "52");
    EXPECT_EQ(code_page.ansi_texts, std::vector<std::string>(2,
                                                             "\xB7"
                                                             "52"));
}

// What a string of the caller's is filled with: exactly as long as measured.
TEST(TextConversion, AnsiToWideIntoABuffer) {
    const struct {
        const char* name;
        std::string ansi;
        std::u16string wide;
    } cases[] = {
        {"empty", "", u""},
        {"7-bit", "146.520", u"146.520"},
        {"zeros are kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"a double-byte character after digits", "12\x81\x40z", u"12\u4E00z"},
        {"a lead byte at the end", "a\x81", u"a\uFFFD"},
    };
    for (const auto& c : cases) {
        fakes::FakeCodePage code_page;
        const std::size_t length = WideLength(code_page, c.ansi);
        ASSERT_EQ(length, c.wide.size()) << c.name;
        std::u16string out(length + 2, u'#');
        EXPECT_EQ(AnsiToWide(code_page, c.ansi, std::span<char16_t>(out.data(), length)), length) << c.name;
        EXPECT_EQ(out, c.wide + u"##") << c.name;  // nothing written past the measure
        if (length > 0) {
            std::u16string short_buffer(length - 1, u'#');
            EXPECT_EQ(AnsiToWide(code_page, c.ansi, std::span<char16_t>(short_buffer.data(), length - 1)), 0u)
                << c.name;
        }
    }
}

}  // namespace
}  // namespace tarnix::frame
