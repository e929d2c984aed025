// The per-radio settings store against an in-memory registry.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "fakes/fake_registry.h"
#include "settings/reg_data.h"

namespace tarnix::settings {
namespace {

using platform::Hive;
using Bytes = std::vector<uint8_t>;

// The key the store must use for the radio "RadioA". The fixture's helpers go straight to it, so a
// store that built another path would miss values put here, and its own writes would not show up
// in Stored.
const std::string kKey = "Software\\Varnok\\RadioA\\Settings";
// Lines as the fake registry logs them: hive and path in lower case, then the access asked for in
// hex. 0x1 is the right to query values, 0xf003f full access.
const std::string kOpened = "open hkcu\\software\\varnok\\radioa\\settings 0x1";
const std::string kCreated = "create hkcu\\software\\varnok\\radioa\\settings 0xf003f";

// Copies by iterators, so zeros inside the text survive and no terminating zero is added: "a.dat"
// gives five bytes.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Every test ends with no key left open once its store is gone, whatever way its calls took.
class Settings : public testing::Test {
protected:
    // The store keeps keys open between calls, so it has to be destroyed before the handles are
    // counted. From the reset on, the reference store dangles and must not be used.
    void TearDown() override {
        kept.reset();
        EXPECT_EQ(registry.open_handles(), 0);
    }
    // Writes past the store, straight into the registry. That lets a test set types and lengths
    // the setters would not produce, and play another program that changes a value behind the
    // store's back.
    void Put(const std::string& name, uint32_t type, Bytes data) {
        registry.Put(Hive::CurrentUser, kKey, name, type, std::move(data));
    }
    // Looks at what the registry itself holds, so a check of a setter does not depend on the
    // store's own readers. Null means there is no such value.
    const fakes::FakeRegistry::Value* Stored(const std::string& name) const {
        return registry.Find(Hive::CurrentUser, kKey, name);
    }

    // The order of these three members matters: the registry has to exist before the store built
    // on it, and the reference binds to what the optional already holds.
    fakes::FakeRegistry registry;
    // An optional, so that TearDown can end the store while the registry is still there to be
    // asked about open handles.
    std::optional<RegData> kept{std::in_place, registry};
    RegData& store = *kept;
};

// Without wide calls (as natively) a name or text outside the code page cannot be stored as
// itself: the call is refused like a name that forms no key, and nothing goes to its ANSI form.
TEST_F(Settings, TextsOutsideTheCodePageWithoutWideCallsAreRefused) {
    // The ANSI form has a question mark for each of the six Cyrillic letters, and the flag says
    // that the code page cannot hold the text. The literal is cut before the dash because two
    // question marks and a dash form a trigraph, which a compiler that honours trigraphs turns
    // into a tilde.
    const HostText outside(
        "?????"
        "-?",
        u"\u0420\u0430\u0434\u0438\u043e-\u043a", true);
    // A usable block with a matching size, so the refusal of SetBinary below can come from the
    // name alone.
    uint8_t block[4] = {1, 2, 3, 4};
    // The text outside the code page takes each place in turn: radio name, setting name and stored
    // text. One such text is enough to refuse the call.
    EXPECT_FALSE(store.SetString(outside, "LastFile", "a.dat"));
    EXPECT_FALSE(store.SetString("RadioA", outside, "a.dat"));
    EXPECT_FALSE(store.SetString("RadioA", "LastFile", outside));
    EXPECT_FALSE(store.SetDWord(outside, "Number", 7));
    EXPECT_EQ(store.SetBinary("RadioA", outside, block, 4), 0);
    // Readers answer as for a missing value, with the caller's default.
    EXPECT_EQ(store.GetString(outside, "LastFile", std::string("none")), "none");
    EXPECT_EQ(store.GetDWord("RadioA", outside, 9), 9u);
    // Had a setter fallen back to the ANSI form, a key or value spelled with question marks would
    // now exist. Different texts could share that spelling and overwrite one another.
    EXPECT_FALSE(registry.HasKey(Hive::CurrentUser,
                                 "Software\\Varnok\\?????"
                                 "-?\\Settings"));
    EXPECT_EQ(Stored("?????"
                     "-?"),
              nullptr);
    EXPECT_EQ(Stored("LastFile"), nullptr);
    // Inside the code page a host's text is its ANSI text, as it always was.
    EXPECT_TRUE(store.SetString(HostText("Funkger\xE4t", u"Funkger\u00e4t", false), "LastFile",
                                HostText("Gr\xFC\xDF"
                                         "e",
                                         u"Gr\u00fc\u00dfe", false)));
    const auto* stored = registry.Find(Hive::CurrentUser, "Software\\Varnok\\Funkger\xE4t\\Settings", "LastFile");
    ASSERT_NE(stored, nullptr);
    // The literal is cut before the "e" because a hex escape takes in every hex digit that
    // follows: uncut, the last escape would be read as DFe, which does not fit a char.
    EXPECT_EQ(stored->data, Text("Gr\xFC\xDF"
                                 "e"));
    const auto read = store.ReadText(HostText("Funkger\xE4t", u"Funkger\u00e4t", false), "LastFile");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->ansi,
              "Gr\xFC\xDF"
              "e");
    EXPECT_FALSE(read->outside);
}

// The name is set between the root and "\Settings" without being tidied: an empty name leaves two
// backslashes in a row, leading backslashes stay, and "." and ".." are kept as ordinary parts.
TEST(SettingsKey, RadioNameGoesInUnchanged) {
    const struct {
        std::string radio;
        std::string path;
    } cases[] = {
        {"RadioA", "Software\\Varnok\\RadioA\\Settings"},
        {"Base\\Sub", "Software\\Varnok\\Base\\Sub\\Settings"},
        {"", "Software\\Varnok\\\\Settings"},
        {"\\\\Lead", "Software\\Varnok\\\\\\Lead\\Settings"},
        {"...", "Software\\Varnok\\...\\Settings"},
        {"..x\\.hidden", "Software\\Varnok\\..x\\.hidden\\Settings"},
        {"..\\..\\Evil", "Software\\Varnok\\..\\..\\Evil\\Settings"},
        {"..", "Software\\Varnok\\..\\Settings"},
        {".", "Software\\Varnok\\.\\Settings"},
        {"A\\..", "Software\\Varnok\\A\\..\\Settings"},
        {"A\\.\\B", "Software\\Varnok\\A\\.\\B\\Settings"},
        {"\\..\\Evil", "Software\\Varnok\\\\..\\Evil\\Settings"},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsKeyPath(kRoot, c.radio), c.path) << c.radio;
}

TEST_F(Settings, StringIsStoredAsItsBytesWithoutTerminatingZero) {
    EXPECT_EQ(store.GetString("RadioA", "LastFile", "none"), "none");
    // The read above has already asked for this key, so a reader that created what it could not
    // open would show here.
    EXPECT_FALSE(registry.HasKey(Hive::CurrentUser, kKey));  // readers never create
    EXPECT_TRUE(store.SetString("RadioA", "LastFile", "a.dat"));
    ASSERT_NE(Stored("LastFile"), nullptr);
    EXPECT_EQ(Stored("LastFile")->type, platform::kRegSz);
    EXPECT_EQ(Stored("LastFile")->data, Text("a.dat"));
    EXPECT_EQ(store.GetString("RadioA", "LastFile", "none"), "a.dat");
    EXPECT_EQ(store.GetString("RadioA", "Other", "none"), "none");

    // Bytes of a double-byte code page go in and come back as they are.
    const std::string ansi = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x96\xbc\x91\x4f\x82\xc5\x82\xb7";
    EXPECT_TRUE(store.SetString("RadioA", "Name", ansi));
    EXPECT_EQ(Stored("Name")->data, Text(ansi));
    EXPECT_EQ(store.GetString("RadioA", "Name", ""), ansi);
}

// A text of 255 bytes still fits and comes back whole. One of 256 is not cut short but counts as a
// miss and gives the default.
TEST_F(Settings, StringReadsThroughA255ByteBuffer) {
    const struct {
        Bytes stored;
        std::optional<std::string> read;
    } cases[] = {
        {Bytes(255, 'x'), std::string(255, 'x')},
        {Bytes(256, 'x'), "Default"},
        {Bytes(4000, 'x'), "Default"},
        {Text(std::string("ab\0cd", 5)), "ab"},  // the text ends at a zero within the bytes
        {Text(std::string("ab\0", 3)), "ab"},    // as a value written with its zero reads
        {Bytes{}, ""},                           // an empty value is a value, not a miss
    };
    for (const auto& c : cases) {
        Put("Value", platform::kRegSz, c.stored);
        EXPECT_EQ(store.GetString("RadioA", "Value", "Default"), c.read) << c.stored.size();
    }
}

// With no default, an absent result stands for a missing value and also for one too long to read,
// so the caller cannot tell the two apart.
TEST_F(Settings, AbsentDefaultGivesAbsentResult) {
    EXPECT_EQ(store.GetString("RadioA", "LastFile", std::nullopt), std::nullopt);
    Put("Long", platform::kRegSz, Bytes(256, 'x'));
    EXPECT_EQ(store.GetString("RadioA", "Long", std::nullopt), std::nullopt);
    Put("LastFile", platform::kRegSz, Text("a.dat"));
    EXPECT_EQ(store.GetString("RadioA", "LastFile", std::nullopt), "a.dat");
}

TEST_F(Settings, TypeOfAStoredValueIsNotExamined) {
    Put("Number", platform::kRegDword, {0x41, 0x42, 0, 0});
    Put("Block", platform::kRegBinary, Text("hi"));
    Put("Text", platform::kRegSz, Text("ab"));
    Put("Multi", 7 /* REG_MULTI_SZ */, Text(std::string("x\0y\0\0", 5)));
    // The four bytes 41 42 00 00 are read as text up to the first zero, which leaves "AB".
    EXPECT_EQ(store.GetString("RadioA", "Number", "-"), "AB");
    EXPECT_EQ(store.GetString("RadioA", "Block", "-"), "hi");
    EXPECT_EQ(store.GetString("RadioA", "Multi", "-"), "x");
    // The text's bytes fill the number from its low end: 'a' is 0x61 and 'b' is 0x62, so "ab"
    // reads as 0x6261. In the same way "hi" gives 0x6968.
    EXPECT_EQ(store.GetDWord("RadioA", "Text", 99), 0x6261u);
    EXPECT_EQ(store.GetDWord("RadioA", "Block", 99), 0x6968u);
    uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(store.GetBinary("RadioA", "Text", buffer, 4), 1);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{'a', 'b', 0xEE, 0xEE}));
    // A block is not cut at a zero as a text is: all four stored bytes arrive, and the two zeros
    // replace the 0xEE left by the read before.
    EXPECT_EQ(store.GetBinary("RadioA", "Number", buffer, 4), 1);
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x41, 0x42, 0, 0}));
}

TEST_F(Settings, DWordIsFourLittleEndianBytes) {
    EXPECT_EQ(store.GetDWord("RadioA", "Count", 42), 42u);
    EXPECT_TRUE(store.SetDWord("RadioA", "Count", 7));
    EXPECT_EQ(store.GetDWord("RadioA", "Count", 42), 7u);
    EXPECT_TRUE(store.SetDWord("RadioA", "Big", 0x12345678));
    EXPECT_EQ(Stored("Big")->type, platform::kRegDword);
    // The lowest byte is stored first, so 0x12345678 becomes 78 56 34 12.
    EXPECT_EQ(Stored("Big")->data, (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(store.GetDWord("RadioA", "Big", 0), 0x12345678u);
    // The largest number is an ordinary value and no mark for a failure. Reading it back with 0 as
    // the default tells it from a miss.
    EXPECT_TRUE(store.SetDWord("RadioA", "Max", 0xFFFFFFFF));
    EXPECT_EQ(store.GetDWord("RadioA", "Max", 0), 0xFFFFFFFFu);
}

// Up to four bytes fill a zeroed number from the low end: AB CD EF gives 0xAB + 0xCD00 + 0xEF0000
// = 0xEFCDAB. An empty value therefore reads as 0 and not as the default, while five bytes give
// the default and not the first four.
TEST_F(Settings, DWordOfOtherSizes) {
    const struct {
        Bytes stored;
        uint32_t read;
    } cases[] = {
        {{}, 0},         // a zeroed number with nothing filled in
        {{0xAB}, 0xAB},  // only its own bytes of the number
        {{0xAB, 0xCD}, 0xCDAB},
        {{0xAB, 0xCD, 0xEF}, 0xEFCDAB},
        {{1, 2, 3, 4, 5}, 0x5EED},  // too long: Default
        {Bytes(300, 1), 0x5EED},
    };
    for (const auto& c : cases) {
        Put("Value", platform::kRegBinary, c.stored);
        EXPECT_EQ(store.GetDWord("RadioA", "Value", 0x5EED), c.read) << c.stored.size();
    }
}

TEST_F(Settings, BinaryBlockReadsIntoTheStartOfTheBuffer) {
    const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(store.SetBinary("RadioA", "Block", block.data(), 8), 1);
    EXPECT_EQ(Stored("Block")->type, platform::kRegBinary);
    EXPECT_EQ(Stored("Block")->data, block);

    // Buffers of exactly the size given, so that a step past the end is caught.
    Bytes wide(16, 0xEE);
    // The return value says only whether the read worked. The caller does not learn that 8 of the
    // 16 bytes were filled.
    EXPECT_EQ(store.GetBinary("RadioA", "Block", wide.data(), 16), 1);
    EXPECT_EQ(Bytes(wide.begin(), wide.begin() + 8), block);
    EXPECT_EQ(Bytes(wide.begin() + 8, wide.end()), Bytes(8, 0xEE));  // the rest untouched

    Bytes exact(8, 0xEE);
    EXPECT_EQ(store.GetBinary("RadioA", "Block", exact.data(), 8), 1);
    EXPECT_EQ(exact, block);

    Bytes narrow(4, 0xEE);
    // Eight stored bytes do not fit into four. The call fails without copying a part, and clears
    // the first byte so that the buffer reads as an empty text. A missing value or key, below,
    // leaves the same picture.
    EXPECT_EQ(store.GetBinary("RadioA", "Block", narrow.data(), 4), 0);
    EXPECT_EQ(narrow, (Bytes{0, 0xEE, 0xEE, 0xEE}));  // only the first byte is cleared

    Bytes missing(4, 0xEE);
    EXPECT_EQ(store.GetBinary("RadioA", "Absent", missing.data(), 4), 0);
    EXPECT_EQ(missing, (Bytes{0, 0xEE, 0xEE, 0xEE}));
    Bytes no_key(4, 0xEE);
    EXPECT_EQ(store.GetBinary("RadioB", "Block", no_key.data(), 4), 0);
    EXPECT_EQ(no_key, (Bytes{0, 0xEE, 0xEE, 0xEE}));

    Put("Empty", platform::kRegBinary, {});
    Bytes empty(4, 0xEE);
    // An empty value is a success with nothing to copy, so unlike a miss it does not clear the
    // first byte.
    EXPECT_EQ(store.GetBinary("RadioA", "Empty", empty.data(), 4), 1);
    EXPECT_EQ(empty, Bytes(4, 0xEE));
}

TEST_F(Settings, BinaryWithoutAUsableBufferTouchesNothing) {
    Put("Block", platform::kRegBinary, {1, 2, 3});
    registry.log.clear();
    // The size is a signed 16-bit number, so zero and negative sizes down to the lowest are
    // possible. Here not even the first byte may be cleared, since the size grants no room for it.
    for (int16_t size : {int16_t(0), int16_t(-1), int16_t(-32768)}) {
        Bytes one(1, 0xEE);
        EXPECT_EQ(store.GetBinary("RadioA", "Block", one.data(), size), 0) << size;
        EXPECT_EQ(store.SetBinary("RadioA", "Other", one.data(), size), 0) << size;
        EXPECT_EQ(one[0], 0xEE) << size;
    }
    EXPECT_EQ(store.GetBinary("RadioA", "Block", nullptr, 8), 0);
    EXPECT_EQ(store.SetBinary("RadioA", "Other", nullptr, 8), 0);
    // Key and buffer are both missing. The clearing of the first byte on a miss must not write
    // through the null pointer.
    EXPECT_EQ(store.GetBinary("RadioB", "Block", nullptr, 8), 0);
    EXPECT_EQ(Stored("Other"), nullptr);
    // With the log emptied before the calls, this shows that the arguments are checked before a
    // key is opened or created.
    EXPECT_TRUE(registry.log.empty());
}

TEST_F(Settings, KeyThatCannotBeOpenedGivesTheDefaults) {
    Put("Text", platform::kRegSz, Text("stored"));
    Put("Number", platform::kRegDword, {7, 0, 0, 0});
    Put("Block", platform::kRegBinary, {1, 2});
    for (long refusal : {platform::kAccessDenied, platform::kFileNotFound}) {
        registry.refusal = refusal;
        // The store has read nothing yet, so it holds no open key that could answer in spite of
        // the refusal.
        registry.refuse_open = {"HKCU\\Software\\Varnok\\RadioA"};  // the key or one above it
        EXPECT_EQ(store.GetString("RadioA", "Text", "none"), "none");
        EXPECT_EQ(store.GetString("RadioA", "Text", std::nullopt), std::nullopt);
        EXPECT_EQ(store.GetDWord("RadioA", "Number", 3), 3u);
        Bytes buffer(4, 0xEE);
        EXPECT_EQ(store.GetBinary("RadioA", "Block", buffer.data(), 4), 0);
        EXPECT_EQ(buffer, (Bytes{0, 0xEE, 0xEE, 0xEE}));
    }
}

TEST_F(Settings, KeyThatCannotBeCreatedGetsNothingWritten) {
    // The refusal sits above the radio's key, and the check below expects that not even the parent
    // "Software" is left behind.
    registry.refuse_create = {"HKCU\\Software\\Varnok"};
    const Bytes block = {1, 2};
    EXPECT_FALSE(store.SetString("RadioA", "Text", "x"));
    EXPECT_FALSE(store.SetDWord("RadioA", "Number", 7));
    EXPECT_EQ(store.SetBinary("RadioA", "Block", block.data(), 2), 0);
    EXPECT_TRUE(registry.KeysBelow(Hive::CurrentUser, "").empty());

    registry.refuse_create.clear();
    // Now the key can be created but not written to, so the setters have to report the result of
    // the write itself and not just that of creating the key.
    registry.refuse_write = {"HKCU\\Software\\Varnok\\RadioA\\Settings"};
    EXPECT_FALSE(store.SetString("RadioA", "Text", "x"));
    EXPECT_EQ(store.SetBinary("RadioA", "Block", block.data(), 2), 0);
    EXPECT_EQ(Stored("Block"), nullptr);
}

TEST_F(Settings, ReadersQueryOnlyAndWritersCreateWithFullAccess) {
    Put("Value", platform::kRegSz, Text("x"));
    uint8_t buffer[4] = {};
    const struct {
        const char* name;
        std::function<void(RegData&)> call;
        std::vector<std::string> log;
    } cases[] = {
        {"GetString", [&](RegData& s) { s.GetString("RadioA", "Value", ""); }, {kOpened, "close"}},
        {"GetDWord", [&](RegData& s) { s.GetDWord("RadioA", "Value", 0); }, {kOpened, "close"}},
        {"GetBinary", [&](RegData& s) { s.GetBinary("RadioA", "Value", buffer, 4); }, {kOpened, "close"}},
        {"SetString", [&](RegData& s) { s.SetString("RadioA", "Value", "y"); }, {kCreated, "close"}},
        {"SetDWord", [&](RegData& s) { s.SetDWord("RadioA", "Value", 1); }, {kCreated, "close"}},
        {"SetBinary", [&](RegData& s) { s.SetBinary("RadioA", "Value", buffer, 4); }, {kCreated, "close"}},
        // A reader of a missing key has nothing to close.
        {"GetString of a missing key",
         [&](RegData& s) { s.GetString("RadioB", "Value", ""); },
         {"open hkcu\\software\\varnok\\radiob\\settings 0x1"}},
    };
    for (const auto& c : cases) {
        registry.log.clear();
        {
            // A store of its own for each case: one shared by all would still hold the key from
            // the case before, and the open would be missing from the log.
            RegData fresh{registry};  // its keys close when it goes
            c.call(fresh);
        }
        EXPECT_EQ(registry.log, c.log) << c.name;
    }
}

TEST_F(Settings, AKeptKeyIsOpenedOnceAndReadsWhatOthersWriteAtOnce) {
    Put("Value", platform::kRegSz, Text("first"));
    EXPECT_EQ(store.GetString("RadioA", "Value", ""), "first");
    Put("Value", platform::kRegSz, Text("second"));  // another program's write
    EXPECT_EQ(store.GetString("RadioA", "Value", ""), "second");
    EXPECT_EQ(store.GetString("RadioA", "Absent", "none"), "none");
    EXPECT_EQ(store.GetDWord("RadioA", "Absent", 4), 4u);
    EXPECT_TRUE(registry.log.empty());  // the key opened by the first read served them all

    // A write needs the key created with full access; the reads after it use that key.
    EXPECT_TRUE(store.SetDWord("RadioA", "Count", 3));
    EXPECT_EQ(store.GetDWord("RadioA", "Count", 0), 3u);
    EXPECT_EQ(registry.log, (std::vector<std::string>{kCreated, "close"}));
    // The key created for writing has taken the place of the one opened for reading, so the radio
    // holds one handle and not two.
    EXPECT_EQ(registry.open_handles(), 1);
}

TEST_F(Settings, AKeyDeletedOrCreatedLaterIsFoundAsItIsNow) {
    EXPECT_EQ(store.GetString("RadioA", "Value", "none"), "none");  // no key yet
    Put("Value", platform::kRegSz, Text("created"));
    EXPECT_EQ(store.GetString("RadioA", "Value", "none"), "created");

    ASSERT_EQ(registry.DeleteTree(Hive::CurrentUser, "Software\\Varnok\\RadioA"), platform::kSuccess);
    // The store still holds a handle to the deleted key here. It must neither answer with the old
    // text nor fail in another way than for a key that never was.
    EXPECT_EQ(store.GetString("RadioA", "Value", "none"), "none");
    Bytes block(2, 0xEE);
    EXPECT_EQ(store.GetBinary("RadioA", "Value", block.data(), 2), 0);

    Put("Value", platform::kRegSz, Text("again"));
    EXPECT_EQ(store.GetString("RadioA", "Value", "none"), "again");
    // Deleted and made again between two reads: the second reads the new key.
    ASSERT_EQ(registry.DeleteTree(Hive::CurrentUser, "Software\\Varnok\\RadioA"), platform::kSuccess);
    // The kept handle belongs to the deleted key and does not come back to life with the new one.
    // Taking its failure for a missing value would give "none" here, so the store has to open the
    // path again.
    Put("Value", platform::kRegSz, Text("remade"));
    EXPECT_EQ(store.GetString("RadioA", "Value", "none"), "remade");

    // A write into a kept key that was deleted creates the key anew.
    EXPECT_TRUE(store.SetString("RadioA", "Value", "mine"));
    ASSERT_EQ(registry.DeleteTree(Hive::CurrentUser, "Software\\Varnok\\RadioA"), platform::kSuccess);
    EXPECT_TRUE(store.SetString("RadioA", "Value", "after"));
    // Read from the registry directly, to show that the text reached the new key and not just
    // something the store remembers.
    EXPECT_EQ(registry.String(Hive::CurrentUser, kKey, "Value"), "after");
    EXPECT_EQ(store.GetString("RadioA", "Value", "none"), "after");
}

TEST_F(Settings, OnlyTheRecentlyUsedRadiosKeepTheirKeys) {
    for (int radio = 0; radio < 10; ++radio) {
        const std::string name = "Radio" + std::to_string(radio);
        EXPECT_TRUE(store.SetDWord(name, "Number", static_cast<uint32_t>(radio)));
        // Checked after every write, so the limit holds all along and not just at the end.
        EXPECT_LE(registry.open_handles(), static_cast<int>(RegData::kKeptKeys));
    }
    // Keys closed to make room are opened again when their radio is read. The numbers live in the
    // registry, so dropping a handle loses nothing.
    for (int radio = 0; radio < 10; ++radio)
        EXPECT_EQ(store.GetDWord("Radio" + std::to_string(radio), "Number", 99), static_cast<uint32_t>(radio));
    // Equality needs at least as many radios as kept keys: if kKeptKeys is raised above ten, both
    // loops must grow with it.
    EXPECT_EQ(registry.open_handles(), static_cast<int>(RegData::kKeptKeys));
}

TEST_F(Settings, WritersCreateEveryMissingKeyAbove) {
    EXPECT_TRUE(store.SetDWord("Base\\Sub", "Number", 5));
    EXPECT_TRUE(registry.HasKey(Hive::CurrentUser, "Software\\Varnok\\Base"));
    EXPECT_TRUE(registry.HasKey(Hive::CurrentUser, "Software\\Varnok\\Base\\Sub\\Settings"));
    EXPECT_EQ(store.GetDWord("Base\\Sub", "Number", 0), 5u);
    // "Base" exists as a key by now, but its settings would lie in "Base\Settings", which was
    // never made. The number of "Base\Sub" must not show through.
    EXPECT_EQ(store.GetDWord("Base", "Number", 0), 0u);
}

TEST_F(Settings, DotPartsOfARadioNameAreKeyNamesBelowTheRoot) {
    EXPECT_TRUE(store.SetDWord("..\\..\\Evil", "Number", 1));
    EXPECT_EQ(store.GetDWord("..\\..\\Evil", "Number", 9), 1u);
    EXPECT_TRUE(registry.HasKey(Hive::CurrentUser, "Software\\Varnok\\..\\..\\Evil\\Settings"));
    // The keys come back in lower case with their hive in front. Each has to start with the root
    // or be the root's parent, so a ".." that climbed out of the root would show up as a key
    // elsewhere.
    for (const std::string& key : registry.KeysBelow(Hive::CurrentUser, ""))
        EXPECT_TRUE(key.rfind("hkcu\\software\\varnok", 0) == 0 || key == "hkcu\\software") << key;
}

TEST_F(Settings, EmptySettingIsTheUnnamedValue) {
    EXPECT_TRUE(store.SetString("RadioA", "", "default text"));
    // An empty setting name is not refused: it reaches the value that a registry key holds without
    // a name.
    ASSERT_NE(Stored(""), nullptr);
    EXPECT_EQ(Stored("")->data, Text("default text"));
    EXPECT_EQ(store.GetString("RadioA", "", "none"), "default text");
}

// The whole value with its type, however long: what a caller that shows values reads.
TEST_F(Settings, ReadValueGivesTypeAndEveryByte) {
    Bytes big(5000);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, zeros
    // included. A reader that stopped at a zero or at 255 bytes would be caught.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    Put("Big", 3, big);
    Put("Short", 4, {1, 2});
    const auto value = store.ReadValue("RadioA", "Big");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, 3u);
    EXPECT_EQ(value->data, big);
    EXPECT_EQ(store.ReadValue("RadioA", "Short")->data, (Bytes{1, 2}));
    EXPECT_FALSE(store.ReadValue("RadioA", "Missing"));
    EXPECT_FALSE(store.ReadValue("NoRadio", "Big"));
    // Two bytes fill the low end of the number: 1 + 2 * 256 = 0x0201. Five thousand bytes do not
    // fit, and with no default to fall back on the result is empty.
    EXPECT_EQ(store.ReadDWord("RadioA", "Short"), 0x0201u);
    EXPECT_FALSE(store.ReadDWord("RadioA", "Big"));
}

}  // namespace
}  // namespace tarnix::settings
