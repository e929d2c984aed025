// The library under the user's language, whose ANSI code page its 8-bit text is in:
// tests/runtime/languages.sh runs the tests named Language* again under Japanese (932),
// Russian (1251), Greek (1253), Turkish (1254) and German (1252), where each must hold too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "support/host/host.h"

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
        {L"7125 khz", 7125000},                     // only a to z are upper-cased, in Turkish too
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

// A user's decimal symbol of two bytes in the code page (a full-width "．" in Japanese) cannot
// be given as one byte: its lead byte alone would make half a character of every text.
TEST(LanguageText, ASeparatorOfTwoBytesGivesAPoint) {
    wchar_t before[8] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before, 8), 0);
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, L"\uff0e"));
    char ansi[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ansi, sizeof ansi);
    auto data = host::NewData();
    unsigned char separator = 0;
    BSTR text = nullptr;
    if (data) {
        EXPECT_EQ(data->GetDecimalSeparator(&separator), S_OK);
        EXPECT_EQ(data->ConvertOffsetFrequencyToText(5250000, 2, &text), S_OK);
    }
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before);
    ASSERT_TRUE(data);
    const bool two_bytes = IsDBCSLeadByteEx(GetACP(), static_cast<BYTE>(ansi[0])) != 0;
    EXPECT_EQ(separator, two_bytes ? '.' : static_cast<unsigned char>(ansi[0])) << GetACP();
    if (two_bytes) EXPECT_EQ(std::wstring(text ? text : L""), L"5.25 MHz");
    SysFreeString(text);
}

// ---- Settings: names and texts outside the ANSI code page ---------------------------

std::wstring KeyPath(const std::wstring& radio) { return L"Software\\Varnok\\" + radio + L"\\Settings"; }

// The text as the code page holds it, or nothing when it cannot.
bool Holds(const std::wstring& text, std::string* ansi = nullptr) {
    BOOL lost = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()), nullptr, 0, nullptr, &lost);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()), bytes.data(), size, nullptr,
                        &lost);
    if (ansi) *ansi = bytes;
    return !lost;
}

void DeleteRadio(const std::wstring& radio) {
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Varnok\\" + radio).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, (L"Software\\Varnok\\" + radio).c_str());
}

// Pairs of names that one code page or another turns into the same ANSI text: Cyrillic and
// Greek to "?" in 1252, "ガ" and "カ" to "?" outside 932 (and to 83 4B / 83 4A in it).
const wchar_t* const kRadios[] = {
    L"\u0420\u0430\u0434\u0438\u043e-\u043a",  // Радио-к
    L"\u041c\u043e\u0434\u0435\u043c-\u043a",  // Модем-к
    L"\u03a1\u03b1\u03b4\u03b9\u03bf-\u03ba",  // Ραδιο-κ
    L"Funk \u30ac",                            // Funk ガ
    L"Funk \u30ab",                            // Funk カ
    L"Funkger\u00e4t",                         // inside 1252 and 1254 only
    L"Telsiz-\u0131",                          // dotless i: only 1254 holds it
    L"Plain Radio",
};

// The ANSI forms those names take in a code page that cannot hold them (the literal is split
// so that its question marks form no trigraph).
const char* const kLostForms[] = {
    "Software\\Varnok\\?????"
    "-?",
    "Software\\Varnok\\Funk ?"};

TEST(LanguageSettings, NoTwoRadiosShareAKeyAndNothingIsLost) {
    auto settings = host::NewRegData();
    ASSERT_TRUE(settings);
    for (const wchar_t* radio : kRadios) DeleteRadio(radio);
    for (const char* lost : kLostForms) {
        RegDeleteTreeA(HKEY_CURRENT_USER, lost);
        RegDeleteKeyA(HKEY_CURRENT_USER, lost);
    }
    host::Bstr last_file(L"LastFile"), number(L"Number"), named(L"\u0424\u0430\u0439\u043b \u30d5\u30a1\u30a4\u30eb");
    for (size_t i = 0; i < std::size(kRadios); ++i) {
        host::Bstr radio(kRadios[i]);
        const std::wstring value = std::wstring(L"\u0413\u0440\u00fc\u00dfe ") + kRadios[i];
        host::Bstr text(value.c_str());
        EXPECT_EQ(settings->SetString(radio.get(), last_file.get(), text.get()), S_OK);
        EXPECT_EQ(settings->SetDWord(radio.get(), number.get(), ULONG(i)), S_OK);
        EXPECT_EQ(settings->SetString(radio.get(), named.get(), radio.get()), S_OK);
    }
    for (size_t i = 0; i < std::size(kRadios); ++i) {
        SCOPED_TRACE(i);
        host::Bstr radio(kRadios[i]), none(L"none");
        const std::wstring value = std::wstring(L"\u0413\u0440\u00fc\u00dfe ") + kRadios[i];
        host::Bstr read, read_named, missing;
        ULONG n = 99;
        EXPECT_EQ(settings->GetString(radio.get(), last_file.get(), none.get(), read.out()), S_OK);
        EXPECT_EQ(std::wstring(read.get() ? read.get() : L""), value);
        EXPECT_EQ(settings->GetString(radio.get(), named.get(), none.get(), read_named.out()), S_OK);
        EXPECT_EQ(std::wstring(read_named.get() ? read_named.get() : L""), kRadios[i]);
        EXPECT_EQ(settings->GetDWord(radio.get(), number.get(), 99, &n), S_OK);
        EXPECT_EQ(n, ULONG(i));
        EXPECT_EQ(settings->GetString(radio.get(), none.get(), none.get(), missing.out()), S_OK);
        EXPECT_EQ(std::wstring(missing.get() ? missing.get() : L""), L"none");

        // Each radio has its own key, named by its own text, and the value is its own text.
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(kRadios[i]).c_str(), 0, KEY_QUERY_VALUE, &key),
                  ERROR_SUCCESS);
        wchar_t stored[128] = {};
        DWORD type = 0, size = sizeof stored - sizeof(wchar_t);
        EXPECT_EQ(RegQueryValueExW(key, L"LastFile", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, DWORD(REG_SZ));
        EXPECT_EQ(std::wstring(stored, size / sizeof(wchar_t)), value) << "no terminating zero either";
        RegCloseKey(key);

        // A text the code page holds is stored as it always was: its ANSI bytes through the ANSI calls.
        std::string ansi_radio, ansi_value;
        if (!Holds(kRadios[i], &ansi_radio) || !Holds(value, &ansi_value)) continue;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ("Software\\Varnok\\" + ansi_radio + "\\Settings").c_str(), 0,
                                KEY_QUERY_VALUE, &key),
                  ERROR_SUCCESS);
        char bytes[128] = {};
        size = sizeof bytes;
        EXPECT_EQ(RegQueryValueExA(key, "LastFile", nullptr, &type, reinterpret_cast<BYTE*>(bytes), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::string(bytes, size), ansi_value);
        RegCloseKey(key);
    }
    // No radio's settings went to the ANSI form of a name the code page could not hold.
    for (const char* lost : kLostForms) {
        HKEY key = nullptr;
        EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, lost, 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS) << lost;
    }
    for (const wchar_t* radio : kRadios) DeleteRadio(radio);
}

// A text the code page holds reads back up to 255 bytes of its ANSI form, as it always did
// (in Japanese "ア" takes two); one outside it reads back whole.
TEST(LanguageSettings, TheLimitIsThatOfTheAnsiText) {
    auto settings = host::NewRegData();
    ASSERT_TRUE(settings);
    host::Bstr radio(L"Tarnix Languages"), none(L"none");
    for (size_t characters : {size_t(100), size_t(127), size_t(128), size_t(255), size_t(256)}) {
        const std::wstring value(characters, L'\u30a2');
        host::Bstr name(std::to_wstring(characters).c_str()), text(value.c_str()), read;
        EXPECT_EQ(settings->SetString(radio.get(), name.get(), text.get()), S_OK);
        EXPECT_EQ(settings->GetString(radio.get(), name.get(), none.get(), read.out()), S_OK);
        std::string ansi;
        const bool whole = !Holds(value, &ansi) || ansi.size() <= 255;
        EXPECT_EQ(std::wstring(read.get() ? read.get() : L""), whole ? value : L"none") << characters;
    }
    DeleteRadio(L"Tarnix Languages");
}

// The remembered port lives in the same key as the settings, so it is the radio's own too.
TEST(LanguageSettings, EachRadioRemembersItsOwnPort) {
    auto serial = host::NewSerialPort();
    ASSERT_TRUE(serial);
    for (size_t i = 0; i < std::size(kRadios); ++i) {
        DeleteRadio(kRadios[i]);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(kRadios[i]).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD port = DWORD(i + 1);
        RegSetValueExW(key, L"comport", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
        RegCloseKey(key);
    }
    for (size_t i = 0; i < std::size(kRadios); ++i) {
        host::Bstr radio(kRadios[i]);
        int port = -1;
        EXPECT_EQ(serial->GetSelectedComPort(radio.get(), &port), S_OK);
        EXPECT_EQ(port, int(i + 1)) << i;
    }
    for (const wchar_t* radio : kRadios) DeleteRadio(radio);
}

}  // namespace
