// A bounded random driver over the inputs a host controls: translation keys, code arrays,
// frequency texts and lists, and the numbers of the frequency operations. Each property is
// checked against a plain model; under ASan/UBSan any read or write outside a buffer, or
// any overflow, fails the run. TARNIX_FUZZ_SEED and TARNIX_FUZZ_ITERATIONS change the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fakes/fake_resources.h"
#include "frequency/frequency_text.h"
#include "frequency/offset_rules.h"
#include "vocabulary/translation.h"

namespace tarnix {
namespace {

// An unset variable and an empty one both give the fallback. The text is read as decimal, and text
// that starts with no digits reads as 0, which for the iteration count means loops without a
// single pass.
unsigned long FromEnvironment(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

// GoogleTest builds a new fixture object for each test, so every test starts its own generator
// from the same seed. The values a test draws therefore do not depend on which other tests ran
// before it, and a failing seed can be rerun with a filter on that one test.
class Fuzz : public testing::Test {
protected:
    const unsigned long seed = FromEnvironment("TARNIX_FUZZ_SEED", 20240611);
    const unsigned long iterations = FromEnvironment("TARNIX_FUZZ_ITERATIONS", 20000);
    // Members are initialized in the order they are declared, so the seed has to stay above the
    // generator that is built from it.
    std::mt19937 random{static_cast<std::mt19937::result_type>(seed)};
    const vocabulary::VocabularyMaps& maps = vocabulary::SharedMaps();

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    // The generator gives 32 random bits. The cast turns the upper half of that range into
    // negative numbers, so INT_MIN and INT_MAX can both come up.
    int32_t AnyInt32() { return static_cast<int32_t>(random()); }
    // True about once in n calls. The distribution needs low <= high, so n must be at least 1.
    bool OneIn(int n) { return Between(1, n) == 1; }

    std::string Bytes(std::size_t length) {
        std::string out(length, '\0');
        // Zero bytes are included, so a key or list item can hold a NUL in the middle.
        for (char& c : out) c = static_cast<char>(Between(0, 255));
        return out;
    }
    // Mostly characters a user types into a frequency cell, now and then any byte.
    std::string FrequencyLike(std::size_t length) {
        // The point, the comma and the space stand here twice, which doubles their chance of being
        // drawn.
        static const std::string alphabet = "0123456789..,,kKmMhHzZ  \t+-";
        std::string out;
        // About one character in ten is an arbitrary byte from 1 to 255, so unlike Bytes this
        // gives no NUL.
        for (std::size_t i = 0; i < length; ++i)
            out += OneIn(10) ? static_cast<char>(Between(1, 255)) : alphabet[Between(0, int(alphabet.size()) - 1)];
        return out;
    }
    const vocabulary::ValueRecord& AnyRecord() {
        // The table is drawn first and the record second, so a record of a short table comes up
        // more often than one of a long table.
        const vocabulary::ValueTable& table = vocabulary::kValueTables[Between(0, vocabulary::kTableCount - 1)];
        return table.records[Between(0, int(vocabulary::CountRecords(table.records)) - 1)];
    }
    int32_t AnyValueType() { return OneIn(20) ? AnyInt32() : Between(-2, 15); }
};

// The code of a text in a value type's table, by walking the table itself.
int32_t ModelKey(int32_t value_type, const std::string& key) {
    // Table order decides when a text occurs twice: the first record wins. An unknown value type
    // and an unknown text both end in -1.
    for (const vocabulary::ValueTable& table : vocabulary::kValueTables) {
        if (table.value_type != value_type) continue;
        // A record with code -1 ends a table, and its text is not compared.
        for (const vocabulary::ValueRecord* r = table.records; r->code != -1; ++r)
            if (key == r->text) return r->code;
    }
    return -1;
}
// The reverse of ModelKey: the first record with the code gives its text, and an unknown type or
// code gives an empty string.
const char* ModelText(int32_t value_type, int32_t code) {
    for (const vocabulary::ValueTable& table : vocabulary::kValueTables) {
        if (table.value_type != value_type) continue;
        for (const vocabulary::ValueRecord* r = table.records; r->code != -1; ++r)
            if (r->code == code) return r->text;
    }
    return "";
}

TEST_F(Fuzz, TranslateKeyMatchesTheTables) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (unsigned long i = 0; i < iterations; ++i) {
        std::string key;
        // A quarter of the keys are random bytes, a quarter are exact table texts, and the default
        // branch takes the remaining half, for draws 2 and 3.
        switch (Between(0, 3)) {
            case 0:
                key = Bytes(Between(0, 150));
                break;
            case 1:
                key = AnyRecord().text;
                break;
            default: {  // a table text with one change
                key = AnyRecord().text;
                // The position may equal the length. An insertion there appends, while the
                // replacement needs a character to change and leaves the key as it is.
                const std::size_t at = Between(0, int(key.size()));
                // The other branch flips bit 0x20, which changes the case of an ASCII letter: 'A'
                // (0x41) becomes 'a' (0x61).
                if (OneIn(2))
                    key.insert(at, 1, static_cast<char>(Between(0, 255)));
                else if (at < key.size())
                    key[at] = static_cast<char>(key[at] ^ 0x20);
                // The padding brings keys to both sides of the length limit. A text of 10 with 89
                // spaces has 99 characters and is still looked up; with 90 spaces it must give -1.
                if (OneIn(8)) key += std::string(Between(80, 120), ' ');
            }
        }
        const int32_t value_type = AnyValueType();
        const int32_t code = vocabulary::TranslateKey(maps, key, value_type);
        // The model compares whole lengths, so a key with a NUL after a valid text must not match
        // that text.
        ASSERT_EQ(code, key.size() > 99 ? -1 : ModelKey(value_type, key)) << "iteration " << i;
    }
}

TEST_F(Fuzz, StringListMatchesTheSeparatorRule) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (unsigned long i = 0; i < iterations; ++i) {
        std::vector<int16_t> codes(Between(0, 40));
        // The narrow range runs past 255, so codes that need more than one byte come up often.
        for (int16_t& code : codes) code = static_cast<int16_t>(OneIn(3) ? AnyInt32() : Between(-2, 260));
        const int32_t value_type = AnyValueType();
        std::string expected;
        const bool has_table = vocabulary::TableIndex(value_type) >= 0;
        // The TAB depends on the text built so far, not on the position. The texts "", "A", "",
        // "B" give "A\t\tB": the leading empty one leaves no TAB, the inner one does. Without a
        // table the text stays empty however many codes there are.
        for (int16_t code : codes) {
            if (!expected.empty()) expected += '\t';
            // Codes are looked up unsigned, so -2 is searched as 65534.
            if (has_table) expected += ModelText(value_type, static_cast<uint16_t>(code));
        }
        ASSERT_EQ(vocabulary::GetStringList(maps, codes, value_type), expected) << "iteration " << i;
    }
}

TEST_F(Fuzz, HeadingsOfAnyColumn) {
    fakes::FakeResources resources;
    // Every id gets a non-empty text, so an empty heading can only mean that the column was
    // rejected.
    for (unsigned id = 100; id <= 162; ++id) resources.strings[id] = std::to_string(id);
    for (unsigned long i = 0; i < iterations; ++i) {
        // The narrow range reaches past both ends of the valid columns 1 to 56.
        const int32_t column = OneIn(2) ? AnyInt32() : Between(-3, 60);
        const std::string heading = vocabulary::GetHeader(resources, column);
        ASSERT_EQ(heading.empty(), column < 1 || column > 56) << column;
    }
}

TEST_F(Fuzz, FrequencyTextReadsOnlyItsFirstNineteenCharacters) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (unsigned long i = 0; i < iterations; ++i) {
        const std::string text = FrequencyLike(Between(0, 40));
        // Signs, stray bytes and too many digits may all occur in the text, yet the result must
        // not be negative.
        const int32_t f = frequency::FrequencyStrToLong(text);
        ASSERT_GE(f, 0) << text;
        ASSERT_EQ(f, frequency::FrequencyStrToLong(text.substr(0, 19))) << text;
        // Letter case must not matter. Only A to Z are mapped, by hand, because std::tolower
        // depends on the locale and is undefined for negative char values.
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        ASSERT_EQ(f, frequency::FrequencyStrToLong(lower)) << text;
    }
}

TEST_F(Fuzz, EveryFrequencyReadsBackFromItsOwnText) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (unsigned long i = 0; i < iterations; ++i) {
        // Clearing the sign bit leaves 0 to 2147483647.
        const int32_t f = static_cast<int32_t>(random() & 0x7FFFFFFF);
        const char decimal = OneIn(2) ? '.' : ',';
        // Six places keep every digit, so the value must come back exactly, with either decimal
        // character.
        ASSERT_EQ(frequency::FrequencyStrToLong(frequency::ConvertFrequencyToText(f, 6, decimal)), f);
        // Adding 1000 and dropping the first digit pads the fraction to three digits: 7005 gives
        // "7" and "1005", hence "7.005". The longest text, "2147483.647 kHz", has 15 characters
        // and stays within the 19 that are read.
        const std::string kilohertz = std::to_string(f / 1000) + decimal + std::to_string(1000 + f % 1000).substr(1);
        ASSERT_EQ(frequency::FrequencyStrToLong(kilohertz + " kHz"), f) << kilohertz;
        // Fewer places truncate toward zero.
        const int32_t places = Between(1, 6);
        const int32_t step = frequency::PlacesDivisor(places);
        // Integer division drops what the shorter text cannot show: with a step of 100, 12345
        // becomes 12300.
        ASSERT_EQ(frequency::FrequencyStrToLong(frequency::ConvertFrequencyToText(f, places, '.')), f / step * step);
    }
}

TEST_F(Fuzz, NumbersToTextAtAnyValueAndPlaces) {
    for (unsigned long i = 0; i < iterations; ++i) {
        const int32_t value = OneIn(4) ? AnyInt32() : Between(-2000000, 2000000);
        const int32_t places = OneIn(3) ? AnyInt32() : Between(-2, 9);
        const int32_t decimal = OneIn(2) ? AnyInt32() & ~0xFF : Between(1, 255);  // the low 8 bits count
        // A minus sign as the decimal character is swapped for a point, or the count of minus
        // signs below would include it.
        const std::string text =
            frequency::ConvertFrequencyToText(value, places, (decimal & 0xFF) == '-' ? '.' : decimal);
        const std::string offset = frequency::ConvertOffsetFrequencyToText(value, places, '.');
        ASSERT_LE(text.size(), 13u);
        ASSERT_LE(offset.size(), 17u);
        // The plain text may drop the sign of a negative value, but the offset text must show it
        // exactly once.
        ASSERT_LE(std::count(text.begin(), text.end(), '-'), value < 0 ? 1 : 0);
        ASSERT_EQ(std::count(offset.begin(), offset.end(), '-'), value < 0 ? 1 : 0);
    }
}

TEST_F(Fuzz, ListSearchMatchesTheItemsBetweenTabs) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (unsigned long i = 0; i < iterations; ++i) {
        // At least one item is needed, because the search value is picked from the values below.
        std::vector<std::string> items(Between(1, 12));
        for (std::string& item : items) {
            switch (Between(0, 3)) {
                case 0:
                    item = frequency::ConvertFrequencyToText(Between(0, 1300000000), Between(1, 6), '.');
                    break;
                case 1:
                    item = FrequencyLike(Between(0, 25));
                    break;
                case 2:
                    item = "";
                    break;
                default:
                    item = Bytes(Between(0, 20));
            }
            std::replace(item.begin(), item.end(), '\t', ' ');  // TABs only between items
        }
        std::string list;
        std::vector<int32_t> values;
        for (std::size_t k = 0; k < items.size(); ++k) {
            list += (k ? "\t" : "") + items[k];
            // The model reads no more than 11 characters of an item, the same limit the search
            // must keep.
            values.push_back(frequency::FrequencyStrToLong(items[k].substr(0, 11)));
        }
        // Three draws in four take a value that is in the list; an arbitrary number will mostly be
        // absent and expect -1.
        const int32_t f = OneIn(4) ? AnyInt32() : values[Between(0, int(values.size()) - 1)];
        // Equal values are common, since all empty items read alike. The first index is the one
        // expected.
        const auto first = std::find(values.begin(), values.end(), f);
        const int32_t expected = first == values.end() ? -1 : int32_t(first - values.begin());
        std::size_t longest = 0;
        // The reader handed to the search notes the longest piece it receives, which shows that
        // the search itself cuts the items.
        auto read = [&](std::string_view item) {
            longest = std::max(longest, item.size());
            return frequency::FrequencyStrToLong(item);
        };
        ASSERT_EQ(frequency::IsFrequencyInList(list, f, read), expected) << "iteration " << i;
        ASSERT_LE(longest, 11u);
    }
}

TEST_F(Fuzz, OffsetsAndTransmitFrequenciesAgree) {
    for (unsigned long i = 0; i < iterations; ++i) {
        const int32_t rf = OneIn(4) ? AnyInt32() : Between(0, 1300000000);
        // The distance is rounded toward zero to a multiple of 5000, so -12345 becomes -10000. The
        // sum is made in 64 bits because rf may lie close to INT_MAX, and is then clamped to the
        // 32-bit range.
        const int64_t near = int64_t{rf} + Between(-30000000, 30000000) / 5000 * 5000;
        const int32_t tf = OneIn(4) ? AnyInt32() : static_cast<int32_t>(std::clamp<int64_t>(near, INT_MIN, INT_MAX));
        const int32_t radio_type = Between(-1, 3);
        const frequency::OffsetAndShift result = frequency::CalcOffsetFrequency(radio_type, rf, tf);
        // Two 32-bit values can lie up to 4294967295 apart, which needs 64 bits.
        const int64_t distance = tf > rf ? int64_t{tf} - rf : int64_t{rf} - tf;
        if (result.shift == 1 || result.shift == 2) {
            // A usable distance gives back the transmit frequency it came from.
            ASSERT_EQ(frequency::CalcTxFrequency(rf, result.offset, result.shift), tf) << rf << " " << tf;
            ASSERT_EQ(result.offset, distance);
        } else {
            ASSERT_EQ(result.offset, frequency::GetOffsetForFrequency(rf));
        }
        // The results are ignored: these calls only give the sanitizers arbitrary arguments,
        // unknown shifts included.
        frequency::CalcTxFrequency(AnyInt32(), AnyInt32(), Between(-1, 6));
        frequency::GetARSOffset(AnyInt32());
    }
}

}  // namespace
}  // namespace tarnix
