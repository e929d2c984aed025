// CRegData through the registered DLL on Wine's registry: what lands in the registry, read
// back by this host with the registry calls themselves, and what comes back to a caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host/host.h"

using host::Bstr;
using host::Ptr;

namespace {

using Bytes = std::vector<unsigned char>;

// Each build keeps to a radio of its own, so a failed run of one leaves the other clean.
const std::string kRadio = sizeof(void*) == 8 ? "Tarnix Test 64" : "Tarnix Test 32";
// Ends in a backslash so that a radio name can follow it directly. The tests build every path by
// hand from this root, which checks the key layout independently of the object.
const std::string kVarnok = "Software\\Varnok\\";
const std::string kKey = kVarnok + kRadio + "\\Settings";

// rc holds the failure of the open or, if that worked, the result of the query. data stays empty
// on failure, so an empty stored value and a missing one differ only in rc.
struct Stored {
    LONG rc = -1;
    DWORD type = 0;
    Bytes data;
};

// A value as the ANSI registry call reports it.
Stored QueryA(const std::string& key, const std::string& name) {
    Stored out;
    HKEY opened = nullptr;
    out.rc = RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &opened);
    if (out.rc != ERROR_SUCCESS) return out;
    DWORD size = 0;
    // With no data pointer the call reports just the size. Its own result can be ignored, because
    // the second query meets the same failure and puts it in rc.
    RegQueryValueExA(opened, name.c_str(), nullptr, nullptr, nullptr, &size);
    // The two spare bytes keep data() non-null for a zero-length value. The call is still told the
    // true size, and the resize below trims the rest.
    out.data.resize(size + 2);
    out.rc = RegQueryValueExA(opened, name.c_str(), nullptr, &out.type, out.data.data(), &size);
    out.data.resize(out.rc == ERROR_SUCCESS ? size : 0);
    RegCloseKey(opened);
    return out;
}

// The same value as the registry keeps it: strings in UTF-16.
Stored QueryW(const std::string& key, const std::string& name) {
    Stored out;
    HKEY opened = nullptr;
    // Widening character by character is right for ASCII only, which is all the tests pass here.
    std::wstring wkey(key.begin(), key.end()), wname(name.begin(), name.end());
    out.rc = RegOpenKeyExW(HKEY_CURRENT_USER, wkey.c_str(), 0, KEY_QUERY_VALUE, &opened);
    if (out.rc != ERROR_SUCCESS) return out;
    DWORD size = 0;
    RegQueryValueExW(opened, wname.c_str(), nullptr, nullptr, nullptr, &size);
    out.data.resize(size);
    out.rc = RegQueryValueExW(opened, wname.c_str(), nullptr, &out.type, out.data.data(), &size);
    out.data.resize(out.rc == ERROR_SUCCESS ? size : 0);
    RegCloseKey(opened);
    return out;
}

// Writes past the object, as another program would. A failed ASSERT leaves only this function: the
// failure is recorded, but the calling test runs on.
void Put(const std::string& name, DWORD type, const Bytes& data) {
    HKEY key = nullptr;
    // Creates every missing key along the path, so this works straight after DeleteKey has removed
    // the whole radio branch.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Opens without creating, so the check cannot itself make the key it asks about. Any failure to
// open counts as absent.
bool KeyExists(const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// RegDeleteKey refuses a key that still has subkeys, so the tree is emptied first. Results are
// ignored because the key is often not there at all.
void DeleteKey(const std::string& key) {
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

// Copies by length, so embedded zeros survive and no terminator is added. A test that wants one
// must count it in, as in std::string("ab\0", 3).
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes Utf16(const std::wstring& text) {
    // Takes the characters as they lie in memory. wchar_t is two bytes on Windows, so L"a.dat"
    // becomes ten bytes.
    auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return Bytes(bytes, bytes + text.size() * sizeof(wchar_t));
}

// Gives each test a new object and no key for its radio. The helpers expect S_OK and hand back
// just the result, so tests about other return codes, null names or null pointers call reg
// directly.
class Settings : public testing::Test {
protected:
    void SetUp() override {
        // Clears what an interrupted earlier run may have left, since TearDown would not have run
        // then.
        DeleteKey(kVarnok + kRadio);
        reg = host::NewRegData();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use reg
        // without checking it.
        ASSERT_TRUE(reg);
    }
    void TearDown() override { DeleteKey(kVarnok + kRadio); }

    // A null fallback is passed on as a null string, and a null result is shown as "<null>". That
    // keeps it apart from an empty string, which the tests treat as a different answer.
    std::string GetString(const std::string& radio, const std::string& setting, const char* fallback) {
        Bstr out;
        Bstr fallback_text = fallback ? Bstr::FromAnsi(fallback) : Bstr();
        EXPECT_EQ(
            reg->GetString(Bstr::FromAnsi(radio).get(), Bstr::FromAnsi(setting).get(), fallback_text.get(), out.out()),
            S_OK);
        return out.get() ? out.ansi() : "<null>";
    }
    void SetString(const std::string& radio, const std::string& setting, const std::string& value) {
        EXPECT_EQ(
            reg->SetString(Bstr::FromAnsi(radio).get(), Bstr::FromAnsi(setting).get(), Bstr::FromAnsi(value).get()),
            S_OK);
    }
    ULONG GetDWord(const std::string& setting, ULONG fallback) {
        // A start value that no test expects, so a call that returns S_OK without setting its
        // result is noticed.
        ULONG out = 0xBAD;
        EXPECT_EQ(reg->GetDWord(Bstr::FromAnsi(kRadio).get(), Bstr::FromAnsi(setting).get(), fallback, &out), S_OK);
        return out;
    }
    short GetBinary(const std::string& radio, const std::string& setting, unsigned char* buffer, short size) {
        // Neither 0 nor 1, the two results the tests expect, so an unset result shows.
        short out = -7;
        EXPECT_EQ(reg->GetBinary(Bstr::FromAnsi(radio).get(), Bstr::FromAnsi(setting).get(), buffer, size, &out), S_OK);
        return out;
    }
    short SetBinary(const std::string& radio, const std::string& setting, const Bytes& block) {
        short out = -7;
        Bytes copy = block;
        EXPECT_EQ(reg->SetBinary(Bstr::FromAnsi(radio).get(), Bstr::FromAnsi(setting).get(), copy.data(),
                                 short(copy.size()), &out),
                  S_OK);
        return out;
    }

    Ptr<ICRegData> reg;
};

TEST_F(Settings, StringIsStoredAsRegSzWithoutTerminatingZero) {
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "none");
    EXPECT_FALSE(KeyExists(kKey));  // reading never creates
    SetString(kRadio, "LastFile", "a.dat");
    const Stored ansi = QueryA(kKey, "LastFile");
    EXPECT_EQ(ansi.rc, ERROR_SUCCESS);
    EXPECT_EQ(ansi.type, DWORD(REG_SZ));
    EXPECT_EQ(ansi.data, Text("a.dat"));
    EXPECT_EQ(QueryW(kKey, "LastFile").data, Utf16(L"a.dat"));  // no zero character kept
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "a.dat");

    // Empty text is a value of its own: it is stored with no bytes and reads back as "", not as
    // the fallback.
    SetString(kRadio, "LastFile", "");
    EXPECT_EQ(QueryA(kKey, "LastFile").data, Bytes{});
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "");
}

TEST_F(Settings, StringReadsBackWholeUpTo255Bytes) {
    SetString(kRadio, "Exact", std::string(255, 'x'));
    SetString(kRadio, "Over", std::string(256, 'y'));
    EXPECT_EQ(QueryA(kKey, "Over").data.size(), 256u);  // written whole, only not read back
    EXPECT_EQ(GetString(kRadio, "Exact", "d"), std::string(255, 'x'));
    // One byte over the limit, the value is not cut to 255 but treated like a missing one: the
    // fallback comes back, or null if there is none.
    EXPECT_EQ(GetString(kRadio, "Over", "d"), "d");
    EXPECT_EQ(GetString(kRadio, "Over", nullptr), "<null>");
    EXPECT_EQ(GetString(kRadio, "Missing", nullptr), "<null>");
    EXPECT_EQ(GetString(kRadio, "Missing", ""), "");
}

TEST_F(Settings, DefaultComesBackAsTheCallersOwnText) {
    // Omega would be lost in a conversion to ANSI and back, so getting it intact shows that the
    // default skips the conversion stored text goes through.
    Bstr fallback(L"\x03a9 ohm"), out;  // not in the ANSI code page
    EXPECT_EQ(reg->GetString(Bstr::FromAnsi(kRadio).get(), Bstr(L"Missing").get(), fallback.get(), out.out()), S_OK);
    ASSERT_NE(out.get(), nullptr);
    EXPECT_NE(out.get(), fallback.get());  // a copy the caller owns
    EXPECT_EQ(std::wstring(out.get(), SysStringLen(out.get())), L"\x03a9 ohm");
}

TEST_F(Settings, DWordIsStoredAsFourLittleEndianBytes) {
    EXPECT_EQ(GetDWord("Count", 42), 42u);
    EXPECT_EQ(reg->SetDWord(Bstr::FromAnsi(kRadio).get(), Bstr(L"Count").get(), 7), S_OK);
    EXPECT_EQ(GetDWord("Count", 42), 7u);
    EXPECT_EQ(reg->SetDWord(Bstr::FromAnsi(kRadio).get(), Bstr(L"Big").get(), 0x12345678), S_OK);
    const Stored big = QueryA(kKey, "Big");
    EXPECT_EQ(big.type, DWORD(REG_DWORD));
    EXPECT_EQ(big.data, (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(GetDWord("Big", 0), 0x12345678u);

    // Shorter values fill the low bytes and leave the rest zero: AB CD reads as 0x0000CDAB. Five
    // bytes do not fit in four, so the default 9 comes back.
    Put("Short", REG_BINARY, {0xAB, 0xCD});
    Put("Long", REG_BINARY, {1, 2, 3, 4, 5});
    EXPECT_EQ(GetDWord("Short", 9), 0xCDABu);
    EXPECT_EQ(GetDWord("Long", 9), 9u);
}

TEST_F(Settings, BinaryBlockIsStoredAndReadIntoTheStartOfTheBuffer) {
    const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(SetBinary(kRadio, "Block", block), 1);
    const Stored stored = QueryA(kKey, "Block");
    EXPECT_EQ(stored.type, DWORD(REG_BINARY));
    EXPECT_EQ(stored.data, block);

    // The 0xEE filling shows which bytes the call wrote: eight from the block, with the other
    // eight untouched.
    Bytes wide(16, 0xEE);
    EXPECT_EQ(GetBinary(kRadio, "Block", wide.data(), 16), 1);
    EXPECT_EQ(Bytes(wide.begin(), wide.begin() + 8), block);
    EXPECT_EQ(Bytes(wide.begin() + 8, wide.end()), Bytes(8, 0xEE));
    Bytes narrow(4, 0xEE);
    // A block of eight bytes is not copied in part into a buffer of four. The call returns 0 and
    // clears the first byte only, just as for a missing value.
    EXPECT_EQ(GetBinary(kRadio, "Block", narrow.data(), 4), 0);
    EXPECT_EQ(narrow, (Bytes{0, 0xEE, 0xEE, 0xEE}));
    Bytes missing(4, 0xEE);
    EXPECT_EQ(GetBinary(kRadio, "Missing", missing.data(), 4), 0);
    EXPECT_EQ(missing, (Bytes{0, 0xEE, 0xEE, 0xEE}));
}

TEST_F(Settings, BinaryWithoutAUsableBufferTouchesNothing) {
    // The value has to exist, so that the zeros below come from the size or the null buffer and
    // not from a missing value.
    EXPECT_EQ(SetBinary(kRadio, "Block", {1, 2}), 1);
    // -32768 is the lowest short. Taken as an unsigned 32-bit size it would be 4294934592, so a
    // sign lost on the way would turn it into a huge length.
    for (short size : {short(0), short(-1), short(-32768)}) {
        unsigned char one = 0xEE;
        short value = -7;
        EXPECT_EQ(reg->GetBinary(Bstr::FromAnsi(kRadio).get(), Bstr(L"Block").get(), &one, size, &value), S_OK);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(reg->SetBinary(Bstr::FromAnsi(kRadio).get(), Bstr(L"Other").get(), &one, size, &value), S_OK);
        EXPECT_EQ(value, 0);
        // Here not even the first byte is cleared, unlike a failed read into a buffer of usable
        // size.
        EXPECT_EQ(one, 0xEE) << size;
    }
    EXPECT_EQ(GetBinary(kRadio, "Block", nullptr, 8), 0);
    short value = -7;
    EXPECT_EQ(reg->SetBinary(Bstr::FromAnsi(kRadio).get(), Bstr(L"Other").get(), nullptr, 8, &value), S_OK);
    EXPECT_EQ(value, 0);
    // Writing "Block" made the key, so this error means that the value "Other" is absent, not that
    // the key is.
    EXPECT_EQ(QueryA(kKey, "Other").rc, ERROR_FILE_NOT_FOUND);
}

TEST_F(Settings, TypeOfAStoredValueIsNotExamined) {
    // Lies in memory as 41 42 00 00, which as text is "AB" ended by the first zero.
    const DWORD number = 0x4241;
    Put("Number", REG_DWORD,
        Bytes(reinterpret_cast<const unsigned char*>(&number), reinterpret_cast<const unsigned char*>(&number) + 4));
    Put("Zeroed", REG_SZ, Text(std::string("ab\0", 3)));  // as most writers store text
    Put("Expand", REG_EXPAND_SZ, Text(std::string("%TEMP%\0", 7)));
    Put("Block", REG_BINARY, Text("hi"));
    EXPECT_EQ(GetString(kRadio, "Number", "-"), "AB");
    EXPECT_EQ(GetString(kRadio, "Zeroed", "-"), "ab");
    // The variable name comes back as stored, without being expanded.
    EXPECT_EQ(GetString(kRadio, "Expand", "-"), "%TEMP%");
    EXPECT_EQ(GetString(kRadio, "Block", "-"), "hi");
    // The three bytes 61 62 00 fit in four, and the missing top byte counts as zero: 0x00006261.
    EXPECT_EQ(GetDWord("Zeroed", 9), 0x6261u);
    Bytes buffer(4, 0xEE);
    EXPECT_EQ(GetBinary(kRadio, "Zeroed", buffer.data(), 4), 1);
    // As binary the terminating zero is data too, so three bytes are copied and the fourth keeps
    // its filling.
    EXPECT_EQ(buffer, (Bytes{'a', 'b', 0, 0xEE}));
}

TEST_F(Settings, EmptyOrNullNamesAreEmptyText) {
    SetString(kRadio, "", "unnamed");
    // An empty name addresses the default value of the key.
    EXPECT_EQ(QueryA(kKey, "").data, Text("unnamed"));
    Bstr out;
    EXPECT_EQ(reg->GetString(Bstr::FromAnsi(kRadio).get(), nullptr, nullptr, out.out()), S_OK);
    EXPECT_EQ(out.ansi(), "unnamed");
    EXPECT_EQ(reg->SetString(Bstr::FromAnsi(kRadio).get(), Bstr(L"Cleared").get(), nullptr), S_OK);
    // A null text stores an empty value and does not delete it. rc has to be checked as well,
    // because data would also be empty for a missing value.
    EXPECT_EQ(QueryA(kKey, "Cleared").rc, ERROR_SUCCESS);
    EXPECT_EQ(QueryA(kKey, "Cleared").data, Bytes{});

    // No radio at all: the registry reads the empty part of the path as nothing.
    const std::string shared = kVarnok + "Settings";
    // This key lies outside the branch that TearDown deletes and may belong to a real
    // installation. The test therefore removes its own value, and the key only if it was not there
    // before.
    const bool existed = KeyExists(shared);
    EXPECT_EQ(reg->SetString(nullptr, Bstr(L"Tarnix Test Null Radio").get(), Bstr(L"x").get()), S_OK);
    EXPECT_EQ(QueryA(shared, "Tarnix Test Null Radio").data, Text("x"));
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, shared.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "Tarnix Test Null Radio");
        RegCloseKey(key);
    }
    if (!existed) DeleteKey(shared);
}

TEST_F(Settings, RadioNameMakesDeeperKeysButNeverLeavesTheRoot) {
    EXPECT_EQ(SetBinary(kRadio + "\\Sub", "Block", {1}), 1);
    EXPECT_EQ(QueryA(kVarnok + kRadio + "\\Sub\\Settings", "Block").data, Bytes{1});
    EXPECT_TRUE(KeyExists(kVarnok + kRadio + "\\Sub"));

    // Repeated or leading backslashes make no empty key names: the registry skips them.
    EXPECT_EQ(SetBinary("\\\\" + kRadio + "\\\\Lead", "Block", {2}), 1);
    EXPECT_EQ(QueryA(kVarnok + kRadio + "\\Lead\\Settings", "Block").data, Bytes{2});

    // ".." is a key name to the registry, not a step up: the key stays below the root.
    const std::string evil = "Tarnix Test Evil " + std::to_string(sizeof(void*) * 8);
    // If ".." were a step up, two steps from Software\Varnok would end at the top of
    // HKEY_CURRENT_USER and one step in Software. Both places are checked below.
    const std::string radio = "..\\..\\" + evil;
    EXPECT_EQ(SetBinary(radio, "Block", {3}), 1);
    unsigned char byte = 0;
    EXPECT_EQ(GetBinary(radio, "Block", &byte, 1), 1);
    EXPECT_EQ(byte, 3);
    EXPECT_TRUE(KeyExists(kVarnok + radio + "\\Settings"));
    EXPECT_FALSE(KeyExists(evil));
    EXPECT_FALSE(KeyExists("Software\\" + evil));
    // The ".." key sits beside the radio's own key, out of reach of TearDown, so it is deleted
    // here.
    DeleteKey(kVarnok + "..");

    // A name the registry cannot take as a key: nothing is written and SetBinary says so.
    EXPECT_EQ(SetBinary(kRadio + "\\" + std::string(300, 'n'), "Block", {4}), 0);
}

TEST_F(Settings, TwoObjectsShareTheKey) {
    Ptr<ICRegData> other = host::NewRegData();
    ASSERT_TRUE(other);
    Bstr radio = Bstr::FromAnsi(kRadio), shared(L"Shared"), out;
    ASSERT_EQ(reg->SetString(radio.get(), shared.get(), Bstr(L"from one").get()), S_OK);
    ASSERT_EQ(other->GetString(radio.get(), shared.get(), nullptr, out.out()), S_OK);
    EXPECT_EQ(out.ansi(), "from one");
    ASSERT_EQ(other->SetString(radio.get(), shared.get(), Bstr(L"from two").get()), S_OK);
    ASSERT_EQ(other->SetDWord(radio.get(), Bstr(L"Count").get(), 2), S_OK);
    // This object wrote "from one" itself, so "from two" shows that it asks the registry and does
    // not answer from memory.
    ASSERT_EQ(reg->GetString(radio.get(), shared.get(), nullptr, out.out()), S_OK);
    EXPECT_EQ(out.ansi(), "from two");
    EXPECT_EQ(GetDWord("Count", 0), 2u);
    // Interleaved writes of both: each value holds the last write to it.
    for (ULONG i = 0; i < 50; ++i) {
        ASSERT_EQ(reg->SetDWord(radio.get(), Bstr(L"Count").get(), i), S_OK);
        // The two ranges, 0 to 49 and 1000 to 1049, do not overlap, so the number read tells which
        // object wrote last.
        ASSERT_EQ(other->SetDWord(radio.get(), Bstr(L"Count").get(), i + 1000), S_OK);
        ULONG seen = 0;
        ASSERT_EQ(reg->GetDWord(radio.get(), Bstr(L"Count").get(), 0, &seen), S_OK);
        ASSERT_EQ(seen, i + 1000);
    }
}

// The object keeps the key open between calls; the registry as it is now still answers.
TEST_F(Settings, AKeyCreatedLaterDeletedOrMadeAgainIsReadAsItIsNow) {
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "none");  // no key yet
    Put("LastFile", REG_SZ, Text("created"));
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "created");
    Put("LastFile", REG_SZ, Text("changed"));  // written past the object
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "changed");

    DeleteKey(kVarnok + kRadio);
    // The read above succeeded, so the object may still hold a handle to the deleted key. It must
    // give the fallback, not an error.
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "none");
    EXPECT_EQ(GetDWord("Count", 9), 9u);
    Put("LastFile", REG_SZ, Text("again"));
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "again");
    // Deleted and made again between two reads: the second reads the new key.
    DeleteKey(kVarnok + kRadio);
    Put("LastFile", REG_SZ, Text("remade"));
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "remade");
    DeleteKey(kVarnok + kRadio);
    // The new key lacks LastFile on purpose: "remade" here would mean that the old key was still
    // being read.
    Put("Other", REG_SZ, Text("x"));
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "none");

    // A write into a key deleted under the object makes the key anew.
    SetString(kRadio, "LastFile", "mine");
    DeleteKey(kVarnok + kRadio);
    // A write through a handle to the deleted key would be lost, so the value is checked both in
    // the registry and through the object.
    SetString(kRadio, "LastFile", "after");
    EXPECT_EQ(QueryA(kKey, "LastFile").data, Text("after"));
    EXPECT_EQ(GetString(kRadio, "LastFile", "none"), "after");
}

TEST_F(Settings, NullResultPointersAreRefused) {
    Bstr radio = Bstr::FromAnsi(kRadio), setting(L"Value");
    unsigned char byte = 1;
    EXPECT_EQ(reg->GetString(radio.get(), setting.get(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(reg->GetDWord(radio.get(), setting.get(), 0, nullptr), E_POINTER);
    EXPECT_EQ(reg->GetBinary(radio.get(), setting.get(), &byte, 1, nullptr), E_POINTER);
    EXPECT_EQ(reg->SetBinary(radio.get(), setting.get(), &byte, 1, nullptr), E_POINTER);
    // SetBinary had a valid name and buffer, so the missing key shows that the null result pointer
    // is refused before anything is written.
    EXPECT_FALSE(KeyExists(kKey));
}

TEST_F(Settings, LateBoundThroughTheTypeLibrary) {
    VARIANT args[4], result;
    VariantInit(&result);
    Bstr radio = Bstr::FromAnsi(kRadio), setting(L"Byte");
    unsigned char byte = 0x5A;
    // The arguments stand in the order of the direct call. They borrow the strings that radio and
    // setting own, so they must not be passed to VariantClear.
    V_VT(&args[0]) = VT_BSTR, V_BSTR(&args[0]) = radio.get();
    V_VT(&args[1]) = VT_BSTR, V_BSTR(&args[1]) = setting.get();
    // Passed by reference, so the same arguments serve both calls: SetBinary reads this byte and
    // GetBinary writes to it.
    V_VT(&args[2]) = VT_UI1 | VT_BYREF, V_UI1REF(&args[2]) = &byte;
    V_VT(&args[3]) = VT_I2, V_I2(&args[3]) = 1;
    ASSERT_EQ(host::CallByName(reg.get(), L"SetBinary", DISPATCH_METHOD, args, 4, &result), S_OK);
    EXPECT_EQ(V_VT(&result), VT_I2);
    EXPECT_EQ(V_I2(&result), 1);
    // Cleared so that the 0x5A checked below can only have come back from the registry.
    byte = 0;
    ASSERT_EQ(host::CallByName(reg.get(), L"GetBinary", DISPATCH_METHOD, args, 4, &result), S_OK);
    EXPECT_EQ(V_I2(&result), 1);
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(QueryA(kKey, "Byte").type, DWORD(REG_BINARY));
}

}  // namespace
