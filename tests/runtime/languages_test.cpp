// The library under the user's language, whose ANSI code page its 8-bit text is in:
// tests/runtime/languages.sh runs the tests named Language* again under Japanese (932),
// Russian (1251), Greek (1253), Turkish (1254) and German (1252), where each must hold too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/host.h"

namespace {

TEST(LanguageText, RunsUnderTheCodePageOfItsLanguage) {
    const char* expected = std::getenv("TARNIX_CODE_PAGE");  // set by languages.sh
    if (expected) EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
    EXPECT_NE(GetACP(), 0u);
}

// In Shift-JIS "ガ" is 83 4B and "ヌ" 83 6B: their trail bytes are "K" and "k", yet they are
// no kilohertz mark, and every text reads as it does in a code page without them ("?").
// Pairs differ only in such a character: "ガ"/"カ" (83 4A), "ヌ"/"ニ" (83 6A), "ギ" (83 4D)/"キ".
TEST(LanguageText, DoubleByteCharactersAreNoUnitOrMark) {
    auto data = host::NewData();
    ASSERT_TRUE(data);
    const struct {
        const wchar_t* text;
        LONG hz;
    } cases[] = {
        {L"146.52\u30e1\u30ac", 146000052},
        {L"146.52 \u30e1\u30ac\u30d8\u30eb\u30c4", 146000052},
        {L"146.52\u30cc", 146000052},
        {L"446\u30ac", 446000000},
        {L"446\u30ab", 446000000},
        {L"446\u30cc", 446000000},
        {L"446\u30cb", 446000000},
        {L"146\u30ae.5", 146500000},
        {L"146\u30ad.5", 146500000},
        {L"7125\u30abkHz", 7125000},
        {L"146,52 \u041c\u0413\u0446", 146000052},  // "МГц": no Latin "M"
        {L"7125 khz", 7125000},                      // only a to z are upper-cased, in Turkish too
        {L"146.52 mhz", 146520000},
    };
    for (const auto& c : cases) {
        BSTR text = SysAllocString(c.text);
        LONG hz = -1, position = -2;
        EXPECT_EQ(data->FrequencyStrToLong(text, &hz), S_OK);
        EXPECT_EQ(hz, c.hz) << static_cast<int>(&c - cases);
        SysFreeString(text);
        BSTR list = SysAllocString((std::wstring(L"1\t") + c.text).substr(0, 13).c_str());
        LONG item = -1;
        BSTR item_text = SysAllocString((std::wstring(c.text)).substr(0, 11).c_str());
        data->FrequencyStrToLong(item_text, &item);
        EXPECT_EQ(data->IsFrequencyInList(list, item, &position), S_OK);
        EXPECT_EQ(position, item == 1000000 ? 0 : 1) << static_cast<int>(&c - cases);
        SysFreeString(item_text);
        SysFreeString(list);
    }
}

}  // namespace
