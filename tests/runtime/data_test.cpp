// The Data class through the real DLL: early-bound through IData, late-bound through
// IDispatch from this compiled host, with the arrays and strings a host passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "support/host/host.h"

using host::Bstr;
using host::Ptr;

namespace {

// The string is put straight into an owning Bstr, so the call takes it over. A caller that still
// needs its string passes a copy, as in Ansi(SysAllocString(text)).
std::string Ansi(BSTR text) {
    Bstr owned;
    *owned.out() = text;
    return owned.ansi();
}

// A SAFEARRAY for one test; destroyed at the end, which fails if the library left it locked.
class Array {
public:
    explicit Array(SAFEARRAY* array) : array_(array) {}
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() {
        if (array_) EXPECT_EQ(SafeArrayDestroy(array_), S_OK);
    }
    // pvData points at the first element whatever the lower bound, so the copy runs from 0 even
    // for an array whose indexes start at 1, -2 or 100.
    static Array Codes(const std::vector<short>& codes, LONG lower_bound = 0) {
        SAFEARRAY* array = SafeArrayCreateVector(VT_I2, lower_bound, static_cast<ULONG>(codes.size()));
        for (size_t i = 0; i < codes.size(); ++i) static_cast<short*>(array->pvData)[i] = codes[i];
        return Array(array);
    }
    // The source is left with null, which its destructor skips, so the SAFEARRAY is destroyed once
    // only.
    Array(Array&& other) noexcept : array_(other.array_) { other.array_ = nullptr; }
    SAFEARRAY* get() const { return array_; }
    SAFEARRAY** address() { return &array_; }

private:
    SAFEARRAY* array_;
};

// Each test gets an object of its own, made by the member initializer before SetUp runs. The fatal
// assertion in SetUp keeps the test body from calling through a null pointer.
class DataObject : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(data); }

    // The library gets the address of this local pointer, so a null array arrives here as a valid
    // address holding null. That is a different case from passing no address at all, which a test
    // makes by calling GetStringList itself.
    std::string List(SAFEARRAY* array, int value_type) {
        BSTR list = nullptr;
        EXPECT_EQ(data->GetStringList(&array, value_type, &list), S_OK);
        return Ansi(list);
    }
    std::string Header(int column) {
        BSTR heading = nullptr;
        EXPECT_EQ(data->GetHeader(column, &heading), S_OK);
        return Ansi(heading);
    }
    int Key(const char* text, int value_type) {
        Bstr key = Bstr::FromAnsi(text);
        // No expected code is 12345, so a call that succeeds without writing its result shows up
        // in the comparison.
        int code = 12345;
        EXPECT_EQ(data->TranslateKey(key.get(), value_type, &code), S_OK);
        return code;
    }

    Ptr<IData> data = host::NewData();
};

TEST_F(DataObject, HeadingsComeFromTheLibrarysStringTable) {
    // This host has no string table: a heading can only come from the library's own.
    const struct {
        int column;
        const char* heading;
    } cases[] = {
        {1, "Receive\nFrequency"},
        {11, "Rx\nCTCSS"},
        {13, "Rx\nCTCSS"},
        {15, "Tx\nPower"},
        {25, "Clock\nShift"},
        {26, "Half\nDev"},
        {27, "Bank 1"},
        {50, "Bank 24"},
        {51, "Bank"},
        {52, "Bank Channel\nNumber"},
        {54, "Tx\nNarrow"},
        {56, "Icon"},
        {0, ""},
        {-1, ""},
        {57, ""},
        {INT_MIN, ""},
    };
    // The cases lie on both sides of the range 1 to 56: columns 0, -1, 57 and INT_MIN give empty
    // text, and Header also requires S_OK for them. The loop below then makes sure that no column
    // inside the range is blank.
    for (const auto& c : cases) EXPECT_EQ(Header(c.column), c.heading) << c.column;
    for (int column = 1; column <= 56; ++column) EXPECT_FALSE(Header(column).empty()) << column;
    EXPECT_EQ(data->GetHeader(1, nullptr), E_POINTER);
}

TEST_F(DataObject, TranslateKeyServesEveryTable) {
    EXPECT_EQ(Key("Low", 11), 0);
    EXPECT_EQ(Key("Mid-H", 11), 6);
    // Texts match exactly: neither case nor a leading space is forgiven. A single space is itself
    // a text of type 3, with code 255, so trimming the key would break that lookup.
    EXPECT_EQ(Key("low", 11), -1);
    EXPECT_EQ(Key(" Low", 11), -1);
    EXPECT_EQ(Key("T Sql", 10), 2);
    EXPECT_EQ(Key("8.33 kHz", 9), 12);
    EXPECT_EQ(Key(" ", 3), 255);
    // Type 12 has no table, and that gives the same -1 as an unknown text. Very long keys are also
    // just unknown texts, not failures.
    EXPECT_EQ(Key("Low", 12), -1);
    EXPECT_EQ(Key(std::string(100, 'L').c_str(), 11), -1);
    EXPECT_EQ(Key(std::string(5000, 'x').c_str(), 13), -1);
    int code = 7;
    EXPECT_EQ(data->TranslateKey(nullptr, 11, &code), S_OK);  // a missing string is empty text
    EXPECT_EQ(code, -1);
    // The conversion stops at the first zero character.
    BSTR with_zero = SysAllocStringLen(L"Low\0Medium", 10);
    // The string is 10 units long by its own count, but only "Low" is looked up. The code was -1
    // after the check before, so the 0 must come from this call.
    EXPECT_EQ(data->TranslateKey(with_zero, 11, &code), S_OK);
    EXPECT_EQ(code, 0);
    SysFreeString(with_zero);
    EXPECT_EQ(data->TranslateKey(nullptr, 11, nullptr), E_POINTER);
}

TEST_F(DataObject, TranslateValueReplacesTheCallersString) {
    BSTR text = SysAllocString(L"before");
    ASSERT_EQ(data->TranslateValue(2, 11, &text), S_OK);
    // The check reads a copy, because text itself must stay alive: the next call takes it as input
    // and replaces it.
    EXPECT_EQ(Ansi(SysAllocString(text)), "High");
    // Table 11 ends at code 6. An unknown code in a known table still replaces the string, with an
    // empty one, unlike a type without a table further down.
    ASSERT_EQ(data->TranslateValue(7, 11, &text), S_OK);
    EXPECT_EQ(SysStringLen(text), 0u);
    ASSERT_EQ(data->TranslateValue(12, 9, &text), S_OK);
    EXPECT_EQ(Ansi(SysAllocString(text)), "8.33 kHz");
    // A value type without a table leaves the very same string.
    BSTR kept = text;
    ASSERT_EQ(data->TranslateValue(2, 12, &text), S_OK);
    // The pointers are compared, not the texts: a fresh copy with equal contents would fail here.
    EXPECT_EQ(text, kept);
    EXPECT_EQ(Ansi(SysAllocString(text)), "8.33 kHz");
    SysFreeString(text);
    // The in-and-out string may also start as null, and then there is nothing to replace.
    BSTR none = nullptr;
    ASSERT_EQ(data->TranslateValue(255, 3, &none), S_OK);
    EXPECT_EQ(Ansi(none), " ");
    EXPECT_EQ(data->TranslateValue(2, 11, nullptr), E_POINTER);
}

// A TAB goes before an element only when the text so far is not empty. So {99, 0} gives "Low", as
// the unknown 99 leaves nothing to separate, while {0, 99} gives "Low" and a TAB, and {0, 99, 1}
// gives two TABs in a row.
TEST_F(DataObject, StringListsOfSixteenBitArrays) {
    const struct {
        const char* label;
        std::vector<short> codes;
        int value_type;
        const char* list;
    } cases[] = {
        {"power", {0, 1, 2, 3, 4, 5, 6}, 11, "Low\tMedium\tHigh\tLow2\tLow3\tMid-L\tMid-H"},
        {"empty", {}, 11, ""},
        {"blank text", {255, 0, 8}, 3, " \t100 kHz\t25.0 MHz"},
        {"step", {12, 128}, 9, "8.33 kHz\tUSER"},
        {"leading unknown", {99, 0}, 11, "Low"},
        {"trailing unknown", {0, 99}, 11, "Low\t"},
        {"unknown between", {0, 99, 1}, 11, "Low\t\tMedium"},
        {"negative", {-1}, 1, ""},
        {"no table", {0, 1, 2}, 6, ""},
    };
    for (const auto& c : cases) {
        Array array = Array::Codes(c.codes);
        EXPECT_EQ(List(array.get(), c.value_type), c.list) << c.label;
        // The array belongs to the caller: its elements must come back unchanged, and the lock
        // count must be back at 0 after the call.
        for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(static_cast<short*>(array.get()->pvData)[i], c.codes[i]);
        EXPECT_EQ(array.get()->cLocks, 0u);
    }
}

TEST_F(DataObject, ArraysThatAreNoListOfCodesGiveEmptyText) {
    // An output-only string may hold garbage on entry. The value 1 is no string, so the call has
    // to overwrite it without reading or freeing it.
    BSTR list = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(data->GetStringList(nullptr, 11, &list), S_OK);
    EXPECT_EQ(Ansi(list), "");
    SAFEARRAY* missing = nullptr;
    EXPECT_EQ(List(missing, 11), "");

    // New arrays are filled with zeros, and 0 is "Low" in table 11. Reading any of these arrays as
    // 16-bit codes would therefore give text, so an empty result shows that the element type or
    // the dimensions were checked.
    Array wide(SafeArrayCreateVector(VT_I4, 0, 3));
    EXPECT_EQ(List(wide.get(), 11), "");
    Array bytes(SafeArrayCreateVector(VT_UI1, 0, 6));
    EXPECT_EQ(List(bytes.get(), 11), "");
    Array texts(SafeArrayCreateVector(VT_BSTR, 0, 2));
    EXPECT_EQ(List(texts.get(), 11), "");
    SAFEARRAYBOUND square[2] = {{2, 0}, {2, 0}};
    Array two_dimensions(SafeArrayCreate(VT_I2, 2, square));
    EXPECT_EQ(List(two_dimensions.get(), 11), "");
    EXPECT_EQ(data->GetStringList(nullptr, 11, nullptr), E_POINTER);
}

TEST_F(DataObject, OtherArraysOfSixteenBitIntegersAreRead) {
    Array unsigned_codes(SafeArrayCreateVector(VT_UI2, 0, 2));
    static_cast<unsigned short*>(unsigned_codes.get()->pvData)[0] = 6;
    // 65535 has no text in table 11 but still counts as an element, hence the TAB at the end of
    // the expected list.
    static_cast<unsigned short*>(unsigned_codes.get()->pvData)[1] = 65535;
    EXPECT_EQ(List(unsigned_codes.get(), 11), "Mid-H\t");
    // No element type recorded, as a host may make a fixed array: its 2-byte elements count.
    SAFEARRAY* untyped = nullptr;
    ASSERT_EQ(SafeArrayAllocDescriptor(1, &untyped), S_OK);
    // The element size and the bounds must be set before SafeArrayAllocData, which works out the
    // block from them: 3 elements of 2 bytes, 6 bytes in all. The bound is given as count first,
    // then lower index.
    untyped->cbElements = sizeof(short);
    untyped->rgsabound[0] = {3, 0};
    ASSERT_EQ(SafeArrayAllocData(untyped), S_OK);
    Array untyped_owner(untyped);
    const short codes[] = {2, 1, 0};
    std::copy(codes, codes + 3, static_cast<short*>(untyped->pvData));
    EXPECT_EQ(List(untyped, 11), "High\tMedium\tLow");
}

// The indexes run from the lower bound to the upper one: two codes from -2 lie at -2 and -1, and
// the single code at 100. A loop that counted from 0 would miss them.
TEST_F(DataObject, ArraysWithAnotherLowerBoundAreReadFromBoundToBound) {
    Array from_one = Array::Codes({0, 1, 2}, 1);
    EXPECT_EQ(List(from_one.get(), 11), "Low\tMedium\tHigh");
    Array from_minus_two = Array::Codes({6, 5}, -2);
    EXPECT_EQ(List(from_minus_two.get(), 11), "Mid-H\tMid-L");
    Array single = Array::Codes({4}, 100);
    EXPECT_EQ(List(single.get(), 11), "Low3");
}

TEST_F(DataObject, EachObjectHasItsOwnCounter) {
    Ptr<IData> other = host::NewData();
    // Starts at 99 so that the 0 of a new object is seen to be written. Later value holds -5 from
    // the first object when the second one is read, so its 0 is a real answer too.
    short value = 99;
    EXPECT_EQ(data->get_Counter(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(data->put_Counter(-5), S_OK);
    EXPECT_EQ(data->get_Counter(&value), S_OK);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(other->get_Counter(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(data->get_Counter(nullptr), E_POINTER);
}

TEST_F(DataObject, FrequencyTextBothWays) {
    const struct {
        LONG f;
        int places, decimal;
        // Asking for 9 places gives only four digits after the separator, "146.5200". The
        // separator is the character passed in, not the user's setting.
        const char* text;
    } texts[] = {{146520000, 3, '.', "146.520"},
                 {146520000, 3, ',', "146,520"},
                 {7125000, 1, '.', "7.1"},
                 {146520000, 9, '.', "146.5200"},
                 {-146520000, 3, '.', "-146.520"}};
    for (const auto& c : texts) {
        BSTR text = nullptr;
        EXPECT_EQ(data->ConvertFrequencyToText(c.f, c.places, c.decimal, &text), S_OK);
        EXPECT_EQ(Ansi(text), c.text);
    }
    // Point and comma are read alike, and a bare 146520 gives the same 146520000 as "146.52", so
    // it counts as kHz. Text without a number gives 0. So does "2148": as MHz it would be
    // 2148000000, more than the 2147483647 a LONG can hold.
    const struct {
        const char* text;
        LONG f;
    } values[] = {{"146.52", 146520000},
                  {"146,52", 146520000},
                  {"146520", 146520000},
                  {"7125.5 kHz", 7125500},
                  {"146.52.3", 146000052},
                  {"abc", 0},
                  {"2148", 0},
                  {"146.520000000000000009", 146520000}};
    for (const auto& c : values) {
        Bstr text = Bstr::FromAnsi(c.text);
        LONG f = -7;
        EXPECT_EQ(data->FrequencyStrToLong(text.get(), &f), S_OK);
        EXPECT_EQ(f, c.f) << c.text;
    }
    LONG f = -7;
    EXPECT_EQ(data->FrequencyStrToLong(nullptr, &f), S_OK);
    EXPECT_EQ(f, 0);
}

TEST_F(DataObject, ListSearchAndOffsetRules) {
    // Positions count from 0, and -1 means not found. An empty element reads as frequency 0: the
    // empty list has one such element at 0, and the TAB at the end of "146.52" makes one at 1.
    const struct {
        const char* list;
        LONG f, position;
    } lists[] = {{"146.520\t147.000", 147000000, 1},
                 {"146.520\t147.000", 145000000, -1},
                 {"", 0, 0},
                 {"146.52\t", 0, 1},
                 {"146.5200000000\t1", 146520000, 0}};
    for (const auto& c : lists) {
        Bstr list = Bstr::FromAnsi(c.list);
        LONG position = 7;
        EXPECT_EQ(data->IsFrequencyInList(list.get(), c.f, &position), S_OK);
        EXPECT_EQ(position, c.position) << c.list;
    }
    LONG value = 0;
    EXPECT_EQ(data->GetOffsetForFrequency(146520000, &value), S_OK);
    EXPECT_EQ(value, 600000);
    // The answer changes exactly at 147 MHz: one hertz below it gives 1, the frequency itself
    // gives 2.
    EXPECT_EQ(data->GetARSOffset(146999999, &value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(data->GetARSOffset(147000000, &value), S_OK);
    EXPECT_EQ(value, 2);
    int shift = 99;
    // The offset is the distance between the two frequencies, 146940000 - 146340000 = 600000. The
    // shift is 1 because the first is the higher; FrequencyByName passes them the other way round
    // and gets 2.
    EXPECT_EQ(data->CalcOffsetFrequency(0, 146940000, &shift, 146340000, &value), S_OK);
    EXPECT_EQ(value, 600000);
    EXPECT_EQ(shift, 1);
    EXPECT_EQ(data->CalcOffsetFrequency(1, 1296000000, &shift, 1296000000, &value), S_OK);
    EXPECT_EQ(value, 25000000);
    EXPECT_EQ(shift, -1);
    // Shift 2 adds the offset: 146940000 + 600000 = 147540000. Shift 1 subtracts it, as
    // FrequencyByName checks, and shift 3 gives -1 as the value while the call still returns S_OK.
    EXPECT_EQ(data->CalcTxFrequency(146940000, 600000, 2, &value), S_OK);
    EXPECT_EQ(value, 147540000);
    EXPECT_EQ(data->CalcTxFrequency(146940000, 600000, 3, &value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(data->CalcOffsetFrequency(0, 1, nullptr, 1, &value), E_POINTER);
}

// Sets the user's decimal separator for a test and puts the old one back.
class UserDecimalSeparator {
public:
    // SetLocaleInfoA changes the setting of the user's account, not just of this process, so the
    // old separator is read first and the destructor writes it back. A constructor cannot report
    // failure, so tests ask set() before they rely on the new separator.
    explicit UserDecimalSeparator(const char* separator) {
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, sizeof saved_);
        set_ = SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) != 0;
    }
    UserDecimalSeparator(const UserDecimalSeparator&) = delete;
    UserDecimalSeparator& operator=(const UserDecimalSeparator&) = delete;
    ~UserDecimalSeparator() { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_); }
    bool set() const { return set_; }

private:
    // Written back as it stands if the old setting could not be read.
    char saved_[8] = ".";
    bool set_ = false;
};

std::string OffsetText(IData* data, LONG of, int places) {
    BSTR text = nullptr;
    EXPECT_EQ(data->ConvertOffsetFrequencyToText(of, places, &text), S_OK);
    return Ansi(text);
}

TEST(DataDecimalSeparator, TheUsersSettingFetchedOncePerObject) {
    Ptr<IData> data = host::NewData();
    ASSERT_TRUE(data);
    {
        // The inner block puts the user's own separator back before the comma object saves it, so
        // that object restores the right one too.
        UserDecimalSeparator point(".");
        ASSERT_TRUE(point.set());
        EXPECT_EQ(OffsetText(data.get(), 5000000, 2), "5.00 MHz");  // fetched here
        // Below 1 MHz the text is in whole kHz: the two places asked for are not shown and no
        // separator appears.
        EXPECT_EQ(OffsetText(data.get(), 600000, 2), "600 kHz");
    }
    UserDecimalSeparator comma(",");
    ASSERT_TRUE(comma.set());
    // The object keeps the character it fetched until it is asked again.
    EXPECT_EQ(OffsetText(data.get(), 1600000, 2), "1.60 MHz");
    unsigned char decimal = 0;
    // This call reads the setting again and also renews the character the object keeps: the same
    // offset that gave "1.60 MHz" now gives "1,60 MHz".
    EXPECT_EQ(data->GetDecimalSeparator(&decimal), S_OK);
    EXPECT_EQ(decimal, ',');
    EXPECT_EQ(OffsetText(data.get(), 1600000, 2), "1,60 MHz");
    // A new object starts from the setting of the moment; frequency text uses what it is given.
    Ptr<IData> fresh = host::NewData();
    EXPECT_EQ(OffsetText(fresh.get(), 7600000, 1), "7,6 MHz");
    BSTR text = nullptr;
    EXPECT_EQ(fresh->ConvertFrequencyToText(146520000, 3, '.', &text), S_OK);
    EXPECT_EQ(Ansi(text), "146.520");
    EXPECT_EQ(data->GetDecimalSeparator(nullptr), E_POINTER);
}

// Replaces one entry of the IData table that every Data object shares, for one test.
class VtableSlot {
public:
    // The first word of a COM object points to its method table, and index counts pointers from
    // there. The page is made writable before the slot is changed, and the original entry is read
    // first so that the destructor can put it back.
    VtableSlot(IUnknown* object, int index, void* replacement) {
        slot_ = *reinterpret_cast<void***>(object) + index;
        VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &protection_);
        original_ = *slot_;
        *slot_ = replacement;
    }
    VtableSlot(const VtableSlot&) = delete;
    VtableSlot& operator=(const VtableSlot&) = delete;
    ~VtableSlot() {
        *slot_ = original_;
        DWORD ignored = 0;
        // The protection goes back only after the entry is restored. VirtualProtect fails without
        // a place for the old value, hence the unused variable.
        VirtualProtect(slot_, sizeof(void*), protection_, &ignored);
    }

private:
    void** slot_;
    void* original_;
    DWORD protection_ = 0;
};

// Places in the IData table: IUnknown's 3 and IDispatch's 4 come first.
constexpr int kGetDecimalSeparatorSlot = 7 + 6;
// The second number is the method's place, from 0, among IData's own methods. These constants must
// follow the order of the interface's declaration, or a spy would replace a different method.
constexpr int kFrequencyStrToLongSlot = 7 + 10;
constexpr int kGetOffsetForFrequencySlot = 7 + 11;

// Shared by the three replacements below, so each block of the test sets it to 0 before it
// installs its spy.
int g_calls = 0;
// A table entry is a bare function pointer, so the replacement is a plain function that takes the
// object as its first parameter. Its parameters and calling convention must match the method it
// stands in for.
HRESULT STDMETHODCALLTYPE ReadEverythingAs42(IData*, BSTR, LONG* f) {
    ++g_calls;
    *f = 42;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE Hash(IData*, unsigned char* decimal) {
    ++g_calls;
    *decimal = '#';
    return S_OK;
}
HRESULT STDMETHODCALLTYPE StandardOffset777(IData*, LONG, LONG* offset) {
    ++g_calls;
    *offset = 777;
    return S_OK;
}

TEST(DataOwnInterface, OperationsCallTheirHelpersThroughTheObjectsInterface) {
    Ptr<IData> data = host::NewData();
    ASSERT_TRUE(data);
    LONG value = 0;
    {
        g_calls = 0;
        VtableSlot spy(data.get(), kFrequencyStrToLongSlot, reinterpret_cast<void*>(&ReadEverythingAs42));
        Bstr list = Bstr::FromAnsi("146.52\t147.00\t1");
        // Each of the three elements reads as 42, so a search for 1000000 goes through the whole
        // list with one call per element. The search for 42 below stops at position 0.
        EXPECT_EQ(data->IsFrequencyInList(list.get(), 1000000, &value), S_OK);
        EXPECT_EQ(value, -1);
        EXPECT_EQ(g_calls, 3);
        EXPECT_EQ(data->IsFrequencyInList(list.get(), 42, &value), S_OK);
        EXPECT_EQ(value, 0);
    }
    {
        g_calls = 0;
        VtableSlot spy(data.get(), kGetDecimalSeparatorSlot, reinterpret_cast<void*>(&Hash));
        // This object has made no offset text yet, so it has to fetch its separator now, through
        // the replaced entry: one call, and its '#' appears in the text.
        EXPECT_EQ(OffsetText(data.get(), 5000000, 2), "5#00 MHz");
        EXPECT_EQ(g_calls, 1);
    }
    {
        g_calls = 0;
        VtableSlot spy(data.get(), kGetOffsetForFrequencySlot, reinterpret_cast<void*>(&StandardOffset777));
        int shift = 0;
        EXPECT_EQ(data->CalcOffsetFrequency(2, 146520000, &shift, 146520000, &value), S_OK);
        EXPECT_EQ(value, 777);
        // The frequencies are only 25000 apart, yet the answer is the 777 of the replaced method
        // and the shift is 3. With the call before, that makes two trips through the table.
        EXPECT_EQ(data->CalcOffsetFrequency(0, 146520000, &shift, 146545000, &value), S_OK);
        EXPECT_EQ(value, 777);
        EXPECT_EQ(shift, 3);
        EXPECT_EQ(g_calls, 2);
    }
    // Back to the object's own operations.
    Bstr list = Bstr::FromAnsi("146.52\t147.00");
    EXPECT_EQ(data->IsFrequencyInList(list.get(), 147000000, &value), S_OK);
    EXPECT_EQ(value, 1);
}

// Sees every block the automation runtime frees. With the runtime's string cache on, freed
// strings stay in the cache, so the test runs in a child process with OANOCACHE set.
class FreeSpy final : public IMallocSpy {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMallocSpy)) return *object = this, S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because nothing depends on them: the spy is a static object and is
    // never deleted.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(SIZE_T) PreAlloc(SIZE_T size) override { return size; }
    STDMETHODIMP_(void*) PostAlloc(void* block) override { return block; }
    // Called before a block is freed; the address is noted and must be handed back, as the
    // allocator frees what is returned here. The other methods also pass sizes and blocks through
    // unchanged, since the spy adds nothing of its own to a block.
    STDMETHODIMP_(void*) PreFree(void* block, BOOL) override {
        freed.push_back(static_cast<char*>(block));
        return block;
    }
    STDMETHODIMP_(void) PostFree(BOOL) override {}
    STDMETHODIMP_(SIZE_T) PreRealloc(void* block, SIZE_T size, void** out, BOOL) override {
        *out = block;
        return size;
    }
    STDMETHODIMP_(void*) PostRealloc(void* block, BOOL) override { return block; }
    STDMETHODIMP_(void*) PreGetSize(void* block, BOOL) override { return block; }
    STDMETHODIMP_(SIZE_T) PostGetSize(SIZE_T size, BOOL) override { return size; }
    STDMETHODIMP_(void*) PreDidAlloc(void* block, BOOL) override { return block; }
    STDMETHODIMP_(int) PostDidAlloc(void*, BOOL, int allocated) override { return allocated; }
    STDMETHODIMP_(void) PreHeapMinimize() override {}
    STDMETHODIMP_(void) PostHeapMinimize() override {}

    // Whether the block of a string (its text lies just after the block's start) was freed.
    bool Freed(BSTR text) const {
        // A BSTR points at its text, a little after the start of its block, so a freed block
        // counts when it starts at most 32 bytes before the text.
        for (char* block : freed) {
            const char* start = reinterpret_cast<const char*>(text);
            if (block <= start && start - block <= 32) return true;
        }
        return false;
    }
    std::vector<char*> freed;
};

// Runs this same program again with only the named test and reports whether it passed. The child
// inherits the variable set here, which is taken away again right after the start so that this
// process does not keep it.
bool RunInChildWithoutStringCache(const char* test) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=";
    for (const char* c = test; *c; ++c) command += static_cast<wchar_t>(*c);
    SetEnvironmentVariableW(L"OANOCACHE", L"1");
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(L"OANOCACHE", nullptr);
    if (!started) return false;
    // If the child is still running after a minute, the exit code read below is STILL_ACTIVE,
    // which is not 0, so a hang counts as a failure.
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code == 0;
}

TEST(DataStringOwnership, OnlyTheInAndOutStringIsFreed) {
    // With no buffer the call returns the size needed, or 0 when the variable is missing. The
    // parent thus goes into this branch and the child passes it by, which ends the recursion.
    if (GetEnvironmentVariableW(L"OANOCACHE", nullptr, 0) == 0) {
        EXPECT_TRUE(RunInChildWithoutStringCache("DataStringOwnership.*"));
        return;
    }
    Ptr<IData> data = host::NewData();
    ASSERT_TRUE(data);
    static FreeSpy spy;  // the runtime may hold it until its last block is freed
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);

    BSTR callers = SysAllocString(L"the caller's string");
    BSTR text = callers;
    EXPECT_EQ(data->TranslateValue(2, 11, &text), S_OK);
    EXPECT_NE(text, callers);
    EXPECT_TRUE(spy.Freed(callers));
    EXPECT_FALSE(spy.Freed(text));

    // The allocator may hand out a freed address again, so old entries could make a live string
    // look freed. The list is emptied before each new step.
    spy.freed.clear();
    BSTR kept = text;
    EXPECT_EQ(data->TranslateValue(0, 5, &text), S_OK);  // no table: untouched
    EXPECT_EQ(text, kept);
    EXPECT_FALSE(spy.Freed(kept));

    spy.freed.clear();
    BSTR key = SysAllocString(L"Low");
    int code = -7;
    EXPECT_EQ(data->TranslateKey(key, 11, &code), S_OK);
    EXPECT_EQ(code, 0);
    BSTR list_text = SysAllocString(L"146.52\t147.00");
    LONG position = 0;
    EXPECT_EQ(data->IsFrequencyInList(list_text, 147000000, &position), S_OK);
    // Input strings stay the caller's: neither may be freed by the call, and the key must still
    // hold its text.
    EXPECT_FALSE(spy.Freed(key));
    EXPECT_FALSE(spy.Freed(list_text));
    EXPECT_EQ(std::wstring(key), L"Low");

    Array codes = Array::Codes({0, 1});
    SAFEARRAY* array = codes.get();
    BSTR list = nullptr;
    EXPECT_EQ(data->GetStringList(&array, 11, &list), S_OK);
    // The array is passed by address, but the pointer must come back unchanged. The new list must
    // not have been freed, since the caller owns it.
    EXPECT_EQ(array, codes.get());
    EXPECT_FALSE(spy.Freed(list));

    SysFreeString(text);
    SysFreeString(key);
    SysFreeString(list_text);
    SysFreeString(list);
    CoRevokeMallocSpy();  // may stay registered until the runtime's own blocks go
}

// Late-bound, as a host without the interface's declaration calls it.
class DataLateBound : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(data); }

    // The result is handed over without being cleared, so a string in it belongs to the caller;
    // Text passes it on to Ansi, which takes it over.
    VARIANT Call(const wchar_t* name, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD) {
        VARIANT result;
        VariantInit(&result);
        EXPECT_EQ(host::CallByName(data.get(), name, flags, args.data(), static_cast<UINT>(args.size()), &result), S_OK)
            << Narrow(name);
        return result;
    }
    LONG Number(const wchar_t* name, std::vector<VARIANT> args) {
        VARIANT result = Call(name, std::move(args));
        // Methods may return integers of other widths, so the result is brought to VT_I4 before it
        // is read.
        EXPECT_EQ(VariantChangeType(&result, &result, 0, VT_I4), S_OK);
        return V_I4(&result);
    }
    std::string Text(const wchar_t* name, std::vector<VARIANT> args) {
        VARIANT result = Call(name, std::move(args));
        EXPECT_EQ(V_VT(&result), VT_BSTR);
        return Ansi(V_BSTR(&result));
    }
    static std::string Narrow(const wchar_t* text) { return std::string(text, text + wcslen(text)); }
    static VARIANT I4(LONG value) {
        VARIANT v;
        V_VT(&v) = VT_I4;
        V_I4(&v) = value;
        return v;
    }
    // The variant only borrows the string. The Bstr kept in strings owns it, so it stays valid for
    // the rest of the test.
    VARIANT Str(const char* text) {
        strings.push_back(Bstr::FromAnsi(text));
        VARIANT v;
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = strings.back().get();
        return v;
    }

    Ptr<IDispatch> data = host::Create<IDispatch>(CLSID_Data, IID_IDispatch);
    std::vector<Bstr> strings;
};

TEST_F(DataLateBound, VocabularyByName) {
    EXPECT_EQ(Number(L"TranslateKey", {Str("Mid-L"), I4(11)}), 5);
    EXPECT_EQ(Number(L"TranslateKey", {Str("WX"), I4(10)}), 13);
    EXPECT_EQ(Text(L"GetHeader", {I4(15)}), "Tx\nPower");
    EXPECT_EQ(Text(L"GetHeader", {I4(57)}), "");

    BSTR text = SysAllocString(L"old");
    VARIANT by_reference;
    // By reference the variant holds the address of text, so the call can replace the string in
    // place. The new one is then read from text, not from the variant.
    V_VT(&by_reference) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&by_reference) = &text;
    Call(L"TranslateValue", {I4(3), I4(2), by_reference});
    EXPECT_EQ(Ansi(text), "-DUP");

    Array codes = Array::Codes({0, 1, 2, 3, 4, 5, 6});
    VARIANT array;
    V_VT(&array) = VT_ARRAY | VT_I2;
    V_ARRAY(&array) = codes.get();
    EXPECT_EQ(Text(L"GetStringList", {array, I4(11)}), "Low\tMedium\tHigh\tLow2\tLow3\tMid-L\tMid-H");

    VARIANT counter;
    // The counter is a 16-bit number, and it must also come back as VT_I2, not widened.
    V_VT(&counter) = VT_I2;
    V_I2(&counter) = 1234;
    Call(L"Counter", {counter}, DISPATCH_PROPERTYPUT);
    VARIANT read = Call(L"Counter", {}, DISPATCH_PROPERTYGET);
    EXPECT_EQ(V_VT(&read), VT_I2);
    EXPECT_EQ(V_I2(&read), 1234);
}

TEST_F(DataLateBound, FrequencyByName) {
    EXPECT_EQ(Text(L"ConvertFrequencyToText", {I4(146520000), I4(3), I4('.')}), "146.520");
    EXPECT_EQ(Number(L"FrequencyStrToLong", {Str("146,525 MHz")}), 146525000);
    EXPECT_EQ(Number(L"IsFrequencyInList", {Str("146.52\t147.00"), I4(147000000)}), 1);
    EXPECT_EQ(Number(L"GetOffsetForFrequency", {I4(446000000)}), 5000000);
    EXPECT_EQ(Number(L"GetARSOffset", {I4(445000001)}), 1);
    EXPECT_EQ(Number(L"CalcTxFrequency", {I4(146940000), I4(600000), I4(1)}), 146340000);
    VARIANT decimal = Call(L"GetDecimalSeparator", {});
    EXPECT_EQ(V_VT(&decimal), VT_UI1);
    // This test does not set the user's separator, so it can only ask for some character. The "600
    // kHz" below contains none, so it holds under any setting.
    EXPECT_NE(V_UI1(&decimal), 0);
    EXPECT_EQ(Text(L"ConvertOffsetFrequencyToText", {I4(600000), I4(2)}), "600 kHz");

    LONG shift = 0;
    VARIANT shift_reference;
    V_VT(&shift_reference) = VT_I4 | VT_BYREF;
    V_I4REF(&shift_reference) = &shift;
    // The first frequency is now the lower one: the distance is still 600000, but the shift
    // written through the reference is 2.
    EXPECT_EQ(Number(L"CalcOffsetFrequency", {I4(0), I4(146340000), shift_reference, I4(146940000)}), 600000);
    EXPECT_EQ(shift, 2);
}

}  // namespace
