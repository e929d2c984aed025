// The text form of a settings key: every type and byte survives, hand edits are read,
// and a text that is not a settings file says where.
#include <gtest/gtest.h>

#include <random>

#include "platform/posix/settings_file.h"

namespace tarnix::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks the text form of a settings key by formatting values, parsing the text and comparing the
// result with the start. ParseSettingsFile gives either the list of values or a FileDamage with a
// line and a reason, and the tests cover both sides of that variant. Fixed tables pin the exact
// layout, the accepted hand edits and the line reported for each kind of damage. A seeded random
// run then checks that edited text is either read or reported as damage.
Bytes AllBytes() {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    return all;
}

// Unwraps the parse result for texts that should be readable. Damage is recorded as a failure
// without stopping the test, and an empty list comes back, so callers assert the size before they
// index.
std::vector<StoredValue> Parsed(const std::string& text) {
    auto parsed = ParseSettingsFile(text);
    if (auto* damage = std::get_if<FileDamage>(&parsed)) {
        ADD_FAILURE() << "line " << damage->line << ": " << damage->what;
        return {};
    }
    return std::get<std::vector<StoredValue>>(parsed);
}

TEST(SettingsFile, EveryTypeAndByteRoundTrips) {
    // Chosen for what could get lost: zeros and quotes inside text, empty data, an unnamed value,
    // and a two-byte value of type 4. That last one cannot be written as dword:7, which would read
    // back as four bytes. The odd name is given its length, 25, explicitly.
    const std::vector<StoredValue> values = {
        {"LastFile", 1, {'a', '.', 'd', 'a', 't'}},
        {"Every byte as text", 1, AllBytes()},
        {"Empty", 1, {}},
        {"", 1, {'u', 'n', 'n', 'a', 'm', 'e', 'd'}},
        {"comport", 4, {3, 0, 0, 0}},
        {"Largest", 4, {0xff, 0xff, 0xff, 0xff}},
        {"Short number", 4, {7, 0}},
        {"Block", 3, AllBytes()},
        {"Empty block", 3, {}},
        {"Multi", 7, {'a', 0, 'b', 0, 0}},
        {std::string("name \"with\\ \n odd\x01 bytes\xe9", 25), 1, {'x'}},
    };
    const std::string text = FormatSettingsFile(values);
    const auto back = Parsed(text);
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].name);
        EXPECT_EQ(back[i].name, values[i].name);
        EXPECT_EQ(back[i].type, values[i].type);
        EXPECT_EQ(back[i].data, values[i].data);
    }
    // One value a line, whatever the bytes: a line feed in a text never splits it.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(values.size()) + 2);
}

TEST(SettingsFile, ReadableForAPerson) {
    // The heading lines begin with a semicolon, which the parser skips as a comment. Type 1 is
    // written as quoted text, a four-byte type 4 as a decimal number and type 3 as hex pairs.
    EXPECT_EQ(FormatSettingsFile({{"LastFile", 1, {'a', '.', 'd', 'a', 't'}},
                                  {"comport", 4, {3, 0, 0, 0}},
                                  {"Window", 3, {0x01, 0x02, 0xff}}}),
              "; Tarnix settings: one value a line.\n"
              "; \"name\" = \"text\" | dword:NUMBER | hex:BYTES | hex(TYPE):BYTES\n"
              "\"LastFile\" = \"a.dat\"\n"
              "\"comport\" = dword:3\n"
              "\"Window\" = hex:01 02 ff\n");
}

TEST(SettingsFile, HandEditsAreRead) {
    // Covers both comment and line-ending styles, blanks around every part, a number in hex, and
    // pairs separated by a comma, by blanks or by both.
    const auto values = Parsed(
        "# a comment\r\n"
        "\r\n"
        "  \"Port\"=dword:0x0000000A   \r\n"
        "\"Block\" = hex:01,02, 0A  ff\n"
        "\t\"Text\"\t=\t\"tab\\there\"\n"
        "\"Other\" = hex(0):\n");
    ASSERT_EQ(values.size(), 4u);
    // 0x0000000A is 10, stored with its lowest byte first.
    EXPECT_EQ(values[0].data, (Bytes{10, 0, 0, 0}));
    EXPECT_EQ(values[1].data, (Bytes{1, 2, 10, 0xff}));
    EXPECT_EQ(values[2].data, (Bytes{'t', 'a', 'b', '\t', 'h', 'e', 'r', 'e'}));
    // The type in brackets is kept even when no bytes follow the colon.
    EXPECT_EQ(values[3].type, 0u);
    EXPECT_TRUE(values[3].data.empty());
}

TEST(SettingsFile, DamageNamesItsLine) {
    const struct {
        std::string text;
        std::size_t line;
    } cases[] = {
        {"garbage\n", 1},
        {"\"a\" = \"ok\"\n\"b\" = \"no end\n", 2},
        {"\"a\" \"b\"\n", 1},
        {"\"a\" = dword:4294967296\n", 1},
        {"\"a\" = dword:\n", 1},
        {"\"a\" = hex:1\n", 1},
        {"\"a\" = hex:0g\n", 1},
        {"\"a\" = hex:0102\n", 1},
        {"\"a\" = \"x\\q\"\n", 1},
        {"\"a\" = \"x\\x4\"\n", 1},
        {"\"a\" = \"x\" trailing\n", 1},
        {"\"a\" = 5\n", 1},
        {std::string("\"a\" = \"x\"\n") + std::string(kMaxFileBytes, ';'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        auto parsed = ParseSettingsFile(c.text);
        ASSERT_TRUE(std::holds_alternative<FileDamage>(parsed));
        EXPECT_EQ(std::get<FileDamage>(parsed).line, c.line);
        EXPECT_FALSE(std::get<FileDamage>(parsed).what.empty());
    }
}

// Names that differ in the case of a letter beyond A-Z are one name too, the first line winning:
// "GRÖẞE" folds to "größe", while "GRÖSSE" (two letters for one) stays a name of its own.
TEST(SettingsFile, NamesFoldEveryLettersCase) {
    const auto values = Parsed("\"Größe\" = dword:1\n\"GRÖSSE\" = dword:2\n\"GRÖẞE\" = dword:3\n");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].name, "GRÖSSE");
    const StoredValue* found = FindValue(values, "größe");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "Größe");
    EXPECT_EQ(FormatSettingsFile(values), FormatSettingsFile(Parsed(FormatSettingsFile(values))));
}

// Names differing only in letter case are one name, and the first line of a name wins; a
// damaged line anywhere makes the whole file read as no values.
TEST(SettingsFile, TheFirstOfANameWins) {
    const struct {
        const char* text;
        const char* name;
        const char* value;  // the text the name finds; null: not found
        std::size_t count;  // values read
    } cases[] = {
        {"\"Port\" = \"1\"\n\"port\" = \"2\"\n", "PORT", "1", 1},
        {"\"port\" = \"1\"\n\"Port\" = \"2\"\n\"PORT\" = \"3\"\n", "Port", "1", 1},
        {"\"a\" = \"1\"\n\"b\" = \"2\"\n\"a\" = \"3\"\n\"b\" = \"4\"\n", "b", "2", 2},
        {"\"a\" = \"1\"\n\"a\" = dword:7\n", "a", "1", 1},
        {"\"\" = \"unnamed\"\n\"\" = \"again\"\n", "", "unnamed", 1},
        {"\"a\" = \"1\"\n\"A\" = \"2\"\ngarbage\n", "a", nullptr, 0},
        {"\"a\" = \"1\"\n\"a\" = \"no end\n", "a", nullptr, 0},
        {"\"a\" = \"1\"\n\"A\" = hex:0g\n", "a", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = ParseSettingsFile(c.text);
        const auto* values = std::get_if<std::vector<StoredValue>>(&parsed);
        // The lookup of one value reads the file as the whole reading does.
        const auto one = FindInSettingsFile(c.text, c.name);
        const auto* found_alone = std::get_if<std::optional<StoredValue>>(&one);
        if (!c.value) {
            EXPECT_TRUE(std::holds_alternative<FileDamage>(parsed));
            EXPECT_TRUE(std::holds_alternative<FileDamage>(one));
            continue;
        }
        ASSERT_TRUE(found_alone && *found_alone);
        EXPECT_EQ(std::string((*found_alone)->data.begin(), (*found_alone)->data.end()), c.value);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), c.count);
        const StoredValue* found = FindValue(*values, c.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::string(found->data.begin(), found->data.end()), c.value);
    }
}

TEST(SettingsFile, NamesIgnoreLetterCaseAndKeepTheirSpelling) {
    std::vector<StoredValue> values;
    PutValue(values, {"ComPort", 4, {1, 0, 0, 0}});
    // Replaces the data of the entry already there instead of adding a second one; the first
    // spelling of the name stays.
    PutValue(values, {"COMPORT", 4, {2, 0, 0, 0}});
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, "ComPort");
    EXPECT_EQ(FindValue(values, "comport")->data, (Bytes{2, 0, 0, 0}));
    EXPECT_FALSE(RemoveValue(values, "other"));
    EXPECT_TRUE(RemoveValue(values, "comPORT"));
    EXPECT_TRUE(values.empty());
}

// Random values always come back as they went; random edits of a file are either read or
// named as damage, and what is read writes back to the same values. Under ASan/UBSan no
// input may read outside its text.
TEST(SettingsFile, RandomValuesAndRandomEdits) {
    // The fixed seed lets a failing round be repeated.
    std::mt19937 random(20261223);
    // Both ends are included, so between(0, 5) covers all six entries of types.
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto bytes = [&](int most) {
        Bytes out(static_cast<std::size_t>(between(0, most)));
        for (auto& b : out) b = static_cast<uint8_t>(between(0, 255));
        return out;
    };
    const uint32_t types[] = {1, 3, 4, 0, 7, 0xffffffff};
    for (int round = 0; round < 500; ++round) {
        std::vector<StoredValue> values;
        for (int n = between(0, 6); n > 0; --n) {
            // Names are arbitrary bytes as well, so quotes, backslashes, line feeds and zeros all
            // have to be escaped properly.
            const Bytes name = bytes(12);
            StoredValue value{std::string(name.begin(), name.end()), types[between(0, 5)], bytes(40)};
            // A name that is already present, in whatever letter case, is dropped, because the
            // parser reports a repeated name as damage.
            if (!FindValue(values, value.name)) values.push_back(std::move(value));
        }
        const std::string text = FormatSettingsFile(values);
        const auto back = Parsed(text);
        ASSERT_EQ(back.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(back[i].name, values[i].name);
            EXPECT_EQ(back[i].type, values[i].type);
            EXPECT_EQ(back[i].data, values[i].data);
        }

        std::string edited = text;
        // Erasing can use up the text; the loop then stops, since there would be no valid position
        // left to choose.
        for (int edits = between(1, 4); edits > 0 && !edited.empty(); --edits) {
            const std::size_t at = static_cast<std::size_t>(between(0, static_cast<int>(edited.size()) - 1));
            switch (between(0, 2)) {
                case 0:
                    edited[at] = static_cast<char>(between(0, 255));
                    break;
                case 1:
                    // erase cuts the count off at the end of the text, so a position near the end
                    // is fine.
                    edited.erase(at, static_cast<std::size_t>(between(1, 8)));
                    break;
                default:
                    // Inserts characters that carry meaning in the format. The literal has 12 of
                    // them, and index 12 picks its terminating zero as a thirteenth choice.
                    edited.insert(at, 1, "\"\\x=:, \n;0aF"[between(0, 12)]);
                    break;
            }
        }
        auto parsed = ParseSettingsFile(edited);
        if (auto* read = std::get_if<std::vector<StoredValue>>(&parsed)) {
            // An edit may change what the text means, so the result is not compared with the
            // original values. What was read must survive another round of formatting and parsing.
            const auto again = Parsed(FormatSettingsFile(*read));
            ASSERT_EQ(again.size(), read->size());
            for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].data, (*read)[i].data);
        } else {
            EXPECT_FALSE(std::get<FileDamage>(parsed).what.empty());
        }
    }
}

}  // namespace
}  // namespace tarnix::platform
