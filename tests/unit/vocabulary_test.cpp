// The value tables, the lookup maps a Data object builds, and the translation service.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <memory_resource>
#include <new>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "fakes/fake_resources.h"
#include "vocabulary/heading_cache.h"
#include "vocabulary/translation.h"

namespace tarnix::vocabulary {
namespace {

// One row as a test expects it. The code is stored because it need not equal the row's position:
// in value type 9 the third row has code 12.
struct Row {
    int32_t code;
    std::string text;
};
// The tests walk this and kValueTables by one shared index, so the tables must stand in the same
// order in both.
struct ExpectedTable {
    int32_t value_type;
    std::vector<Row> rows;  // in stored order
};

// Codes 0, 1, 2, ... in stored order.
std::vector<Row> Counted(std::initializer_list<const char*> texts) {
    std::vector<Row> rows;
    int32_t code = 0;
    // Counted({"Low", "Medium"}) gives {0, "Low"}, {1, "Medium"}. A table whose codes skip or are
    // out of order, such as value types 9 and 3, has to spell out its codes.
    for (const char* text : texts) rows.push_back({code++, text});
    return rows;
}

// The texts are written out here instead of being derived from kValueTables, so that a changed row
// there shows up as a difference. A row or table added there needs its twin here, at the same
// position.
const std::vector<ExpectedTable>& Expected() {
    // Built on the first call and kept for the rest of the run, so the returned reference and
    // references into the rows stay valid in every test.
    static const std::vector<ExpectedTable> tables = {
        {11, Counted({"Low", "Medium", "High", "Low2", "Low3", "Mid-L", "Mid-H"})},
        {2, Counted({"Simplex", "Minus", "Plus", "-DUP", "+DUP", "Split"})},
        {10, Counted({"None", "Tone", "T Sql", "DCS", "Bell", "DTCS", "DTCS Beep", "T Sql Beep", "RV TN", "D Code",
                      "T DCS", "D Tone", "ETSQ", "WX"})},
        {4, Counted({"FM", "AM", "WFM", "FM Narrow", "AM Narrow", "LSB", "USB", "CW", "CW-R", "CW Narrow",
                     "CW-R Narrow", "Packet", "DIGIT"})},
        {8, Counted({"Off", "Skip", "P Scan", "Memory", "Frequency"})},
        {9,
         {{0, "5 kHz"},
          {1, "6.25 kHz"},
          {12, "8.33 kHz"},
          {2, "9 kHz"},
          {3, "10 kHz"},
          {4, "12.5 kHz"},
          {5, "15 kHz"},
          {6, "20 kHz"},
          {7, "25 kHz"},
          {8, "30 kHz"},
          {9, "50 kHz"},
          {10, "100 kHz"},
          {11, "200 kHz"},
          {13, "100 Hz"},
          {14, "500 Hz"},
          {15, "1 kHz"},
          {16, "8 kHz"},
          {128, "USER"}}},
        {1, Counted({"Both N", "TN-RR", "TR-RN", "Both R", "Normal", "Reverse"})},
        {3,
         {{255, " "},
          {0, "100 kHz"},
          {1, "500 kHz"},
          {2, "600 kHz"},
          {3, "1.00 MHz"},
          {4, "1.60 MHz"},
          {5, "3.00 MHz"},
          {6, "5.00 MHz"},
          {7, "7.60 MHz"},
          {8, "25.0 MHz"}}},
        {7, Counted({"Off", "DTMF", "CSQL", "PGR", "Page", "Code Squelch", "Trigger Page"})},
        {13, Counted({"67.0 Hz",  "69.3 Hz",  "71.9 Hz",  "74.4 Hz",  "77.0 Hz",  "79.7 Hz",  "82.5 Hz",  "85.4 Hz",
                      "88.5 Hz",  "91.5 Hz",  "94.8 Hz",  "97.4 Hz",  "100.0 Hz", "103.5 Hz", "107.2 Hz", "110.9 Hz",
                      "114.8 Hz", "118.8 Hz", "123.0 Hz", "127.3 Hz", "131.8 Hz", "136.5 Hz", "141.3 Hz", "146.2 Hz",
                      "151.4 Hz", "156.7 Hz", "159.8 Hz", "162.2 Hz", "165.5 Hz", "167.9 Hz", "171.3 Hz", "173.8 Hz",
                      "177.3 Hz", "179.9 Hz", "183.5 Hz", "186.2 Hz", "189.9 Hz", "192.8 Hz", "196.6 Hz", "199.5 Hz",
                      "203.5 Hz", "206.5 Hz", "210.7 Hz", "218.1 Hz", "225.7 Hz", "229.1 Hz", "233.6 Hz", "241.8 Hz",
                      "250.3 Hz", "254.1 Hz"})},
    };
    return tables;
}

// Checks position as well as content: table t and row r must match their twins here, so swapping
// two rows fails even though lookups would give the same answers.
TEST(ValueTables, ContentsAndOrderAsBuiltIn) {
    ASSERT_EQ(Expected().size(), kTableCount);
    for (std::size_t t = 0; t < kTableCount; ++t) {
        const ExpectedTable& expected = Expected()[t];
        SCOPED_TRACE("value type " + std::to_string(expected.value_type));
        EXPECT_EQ(kValueTables[t].value_type, expected.value_type);
        const ValueRecord* records = kValueTables[t].records;
        // An ASSERT, because the loop below indexes records by the expected row count and would
        // run past the terminator of a shorter table.
        ASSERT_EQ(CountRecords(records), expected.rows.size());
        for (std::size_t r = 0; r < expected.rows.size(); ++r) {
            EXPECT_EQ(records[r].code, expected.rows[r].code) << "row " << r;
            // The array is turned into a std::string so that the characters are compared, not
            // addresses.
            EXPECT_EQ(std::string(records[r].text), expected.rows[r].text) << "row " << r;
        }
        // The terminator ends every table and is not a row of it.
        EXPECT_EQ(records[expected.rows.size()].code, -1);
        // With 50 expected rows, records[50] is the terminator: code -1 and an empty text.
        EXPECT_STREQ(records[expected.rows.size()].text, "");
    }
}

// The lookup maps are keyed by text one way and by code the other. A repeated text or code within
// one table would fold two rows into one entry, so insert() must report each as new. Between
// tables repeats are fine: "Off" stands in both 7 and 8.
TEST(ValueTables, EachTablePairsCodesAndTextsOneToOneInPlainAscii) {
    // 100 bytes with the closing zero leave at most 99 for the text, which is where the 99- and
    // 100-byte keys of the lookup test come from.
    static_assert(sizeof(ValueRecord::text) == 100);
    for (const ValueTable& table : kValueTables) {
        std::set<int32_t> codes;
        std::set<std::string> texts;
        for (const ValueRecord* record = table.records; record->code != kTerminator; ++record) {
            EXPECT_TRUE(codes.insert(record->code).second) << table.value_type << ": code " << record->code;
            EXPECT_TRUE(texts.insert(record->text).second) << table.value_type << ": " << record->text;
            // The count is bounded by the array: a text without a closing zero would measure 100
            // and fail the limit of 12 below.
            const std::size_t length = strnlen(record->text, sizeof record->text);
            EXPECT_GE(length, 1u);
            // "Trigger Page" and "Code Squelch" reach 12 exactly; the single blank of value type 3
            // is the shortest at 1.
            EXPECT_LE(length, 12u);
            // Without the cast a signed char would turn byte 0x80 into -128, which is below 128
            // and would pass.
            for (std::size_t i = 0; i < length; ++i) EXPECT_LT(static_cast<unsigned char>(record->text[i]), 128);
        }
    }
}

// Only code -1 ends a table. Neither an empty text ({0, ""}) nor another negative code ({-2, "b"})
// does, so the count is 3, and the row behind the terminator is not reached.
TEST(ValueTables, CountingStopsAtTheTerminatorOnly) {
    const ValueRecord three[] = {{5, "a"}, {0, ""}, {-2, "b"}, {-1, ""}, {7, "never"}};
    EXPECT_EQ(CountRecords(three), 3u);
    const ValueRecord none[] = {{-1, ""}};
    EXPECT_EQ(CountRecords(none), 0u);
}

// Numbers outside every row, below and beyond the largest, select nothing (and read nothing).
TEST(ValueTables, ValueTypesWithoutARowSelectNoTable) {
    // TableIndex gives the position in kValueTables, not the value type: type 11 stands first, so
    // its index is 0.
    for (std::size_t t = 0; t < kTableCount; ++t) EXPECT_EQ(TableIndex(kValueTables[t].value_type), int(t));
    // 5, 6 and 12 are gaps between the types in use, 0 and 14 the neighbours of the smallest and
    // the largest. The extremes would show an index computed before the range is checked.
    for (int32_t type : {INT_MIN, -100, -1, 0, 5, 6, 12, 14, 255, INT_MAX}) EXPECT_EQ(TableIndex(type), -1) << type;
}

class DataMaps : public testing::Test {
protected:
    // One set of maps serves all tests of this fixture, so a table may already be built when a
    // test starts. Tests that depend on a first lookup make their own VocabularyMaps instead.
    const VocabularyMaps& maps = SharedMaps();
};

// Sizes equal to the row count show that no row was lost to a duplicate key. Together with each
// text's code leading back to that same text, this makes the two maps exact inverses.
TEST_F(DataMaps, EveryMapHoldsEveryRowAndTheTwoAreInverses) {
    for (std::size_t t = 0; t < kTableCount; ++t) {
        const ValueMaps& table = maps[t];
        const std::size_t rows = Expected()[t].rows.size();
        EXPECT_EQ(table.text_to_code.size(), rows);
        EXPECT_EQ(table.code_to_text.size(), rows);
        // At least one bucket for each row keeps the average chain at one entry or less.
        EXPECT_GE(table.text_to_code.bucket_count(), rows);
        EXPECT_GE(table.code_to_text.bucket_count(), rows);
        // at() throws for a code that is missing from the other map, which fails the test as well.
        for (const auto& [text, code] : table.text_to_code) EXPECT_EQ(table.code_to_text.at(code), text);
        // The direct index holds the map's own texts, and nothing for the other codes.
        for (int32_t code = 0; code < ValueMaps::kDirectCodes; ++code) {
            const auto found = table.code_to_text.find(code);
            // Addresses are compared, not texts: the index has to point at the string inside
            // code_to_text, so it is valid only as long as that map's entry is.
            EXPECT_EQ(table.by_code[code], found == table.code_to_text.end() ? nullptr : &found->second) << code;
        }
    }
}

// The size limit guards against maps, or a pointer to them on a 64-bit build, moving into the
// state that each object carries.
TEST_F(DataMaps, EveryObjectReadsTheSameMapsAndKeepsOnlyItsOwnState) {
    EXPECT_EQ(&SharedMaps(), &maps);
    const DataState state;
    EXPECT_EQ(state.decimal_separator, 0);
    EXPECT_EQ(state.counter, 0);
    EXPECT_LE(sizeof(DataState), 4u);
}

TEST_F(DataMaps, EveryRowTranslatesBothWaysInItsOwnTable) {
    for (const ExpectedTable& table : Expected()) {
        for (const Row& row : table.rows) {
            // The value type is part of the question: "100 kHz" is code 10 in type 9 but code 0 in
            // type 3.
            EXPECT_EQ(TranslateKey(maps, row.text, table.value_type), row.code) << row.text;
            EXPECT_EQ(TranslateValue(maps, row.code, table.value_type), std::optional<std::string_view>(row.text));
        }
    }
}

// A key matches on its full length and exact bytes, with no trimming, case folding or stopping at
// a zero. An unknown text and an unknown value type both give -1, so a caller cannot tell the two
// apart from the result.
TEST_F(DataMaps, TranslateKeyComparesExactlyWithinTheNamedTable) {
    // The second key is "Low" and 97 blanks, 100 bytes in all. A lookup that trimmed it or
    // compared only its beginning would wrongly find code 0.
    const std::string longest_allowed(99, 'L'), too_long = "Low" + std::string(97, ' ');
    const struct {
        const char* label;
        std::string key;
        int32_t value_type;
        int32_t code;
    } cases[] = {
        {"power", "Low", 11, 0},
        {"power, last", "Mid-H", 11, 6},
        {"lower case", "low", 11, -1},
        {"blank before", " Low", 11, -1},
        {"blank after", "Low ", 11, -1},
        {"empty", "", 11, -1},
        {"same text, other table", "Off", 7, 0},
        {"shared text in the step table", "100 kHz", 9, 10},
        {"shared text in the offset table", "100 kHz", 3, 0},
        {"one blank", " ", 3, 255},
        {"8.33 kHz", "8.33 kHz", 9, 12},
        {"USER", "USER", 9, 128},
        {"power text in the tone table", "Low", 10, -1},
        {"no table 0", "Low", 0, -1},
        {"no table 12", "Low", 12, -1},
        {"no table 14", "Low", 14, -1},
        {"no table -1", "Low", -1, -1},
        {"99 bytes", longest_allowed, 11, -1},
        {"100 bytes", too_long, 11, -1},
        {"1000 bytes", std::string(1000, 'x'), 13, -1},
        {"text and a zero", std::string("Low\0", 4), 11, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateKey(maps, c.key, c.value_type), c.code) << c.label;
}

// Two kinds of miss stay distinct: a known value type with an unknown code gives empty text, an
// unknown value type gives nullopt. Code -1 counts as unknown, since the terminator is not a row,
// while 255 in type 3 is a real row whose text is one blank.
TEST_F(DataMaps, TranslateValueGivesEmptyTextForUnknownCodesAndNothingWithoutATable) {
    const struct {
        int32_t code;
        int32_t value_type;
        std::optional<std::string_view> text;
    } cases[] = {
        {2, 11, "High"},      {7, 11, ""},           {-1, 11, ""},          {255, 3, " "},
        {9, 3, ""},           {12, 9, "8.33 kHz"},   {17, 9, ""},           {128, 9, "USER"},
        {49, 13, "254.1 Hz"}, {50, 13, ""},          {0, 0, std::nullopt},  {0, 5, std::nullopt},
        {0, 6, std::nullopt}, {0, 12, std::nullopt}, {0, 14, std::nullopt}, {0, -1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateValue(maps, c.code, c.value_type), c.text) << c.code << "/" << c.value_type;
}

// The lists follow one rule: a TAB goes in front of a text only if the list so far is not empty,
// and an unknown code adds empty text. So {0, 99, 1} grows as "Low", "Low\t", "Low\t\tMedium",
// while {99, 0} is still empty when "Low" comes and gets no TAB. A blank counts as text. Without a
// table the list is empty, not an absent value as in TranslateValue.
TEST_F(DataMaps, StringListJoinsWithTheSeparatorRule) {
    const struct {
        const char* label;
        std::vector<int16_t> codes;
        int32_t value_type;
        std::string list;
    } cases[] = {
        {"power 0-2", {0, 1, 2}, 11, "Low\tMedium\tHigh"},
        {"power 0-6", {0, 1, 2, 3, 4, 5, 6}, 11, "Low\tMedium\tHigh\tLow2\tLow3\tMid-L\tMid-H"},
        {"empty array", {}, 11, ""},
        {"blank text is not empty", {255, 0, 8}, 3, " \t100 kHz\t25.0 MHz"},
        {"step order", {12, 128}, 9, "8.33 kHz\tUSER"},
        {"unknown first leaves nothing", {99, 0}, 11, "Low"},
        {"unknown last leaves its TAB", {0, 99}, 11, "Low\t"},
        {"unknown between: two TABs", {0, 99, 1}, 11, "Low\t\tMedium"},
        {"only unknown codes", {99, 98, 97}, 11, ""},
        {"negative is 65535", {-1}, 1, ""},
        {"most negative is 32768", {-32768, 0}, 11, "Low"},
        {"repeats", {2, 2}, 2, "Plus\tPlus"},
        {"no table 0", {0, 1}, 0, ""},
        {"no table 5", {0, 1}, 5, ""},
        {"no table 6", {0, 1}, 6, ""},
        {"no table 12", {0, 1}, 12, ""},
        {"no table 14", {0, 1}, 14, ""},
        {"no table -1", {0, 1}, -1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetStringList(maps, c.codes, c.value_type), c.list) << c.label;
}

// Writing one state must not show in another; -5 and 32767 check that the sign and the largest
// 16-bit value survive the round trip.
TEST(DataStates, EachStateHasItsOwnCounter) {
    DataState state, other;
    EXPECT_EQ(GetCounter(state), 0);
    SetCounter(state, -5);
    EXPECT_EQ(GetCounter(state), -5);
    EXPECT_EQ(GetCounter(other), 0);
    SetCounter(other, 32767);
    EXPECT_EQ(GetCounter(state), -5);
    EXPECT_EQ(GetCounter(other), 32767);
}

// Gives memory until its budget is spent, then fails as the heap would.
class BudgetResource final : public std::pmr::memory_resource {
public:
    explicit BudgetResource(std::size_t budget) : budget_(budget) {}
    void Give(std::size_t bytes) { budget_ += bytes; }
    // Counts only the allocations that were granted; a refused one throws before it gets here.
    int requests = 0;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        // Checked before the subtraction, because the unsigned budget would wrap round to a huge
        // value.
        if (bytes > budget_) throw std::bad_alloc();
        budget_ -= bytes;
        ++requests;
        return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    // Freed bytes do not return to the budget, so it limits the total ever handed out, not the
    // amount in use at one time.
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
        std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    }
    // Two resources are equal only if they are the same object, so a container never hands its
    // blocks to another budget.
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
    std::size_t budget_;
};

// Building is lazy and counted by table: none at construction, one block for the first lookup, no
// more for a second key in the same table. BuildAll then adds a block only for the tables still
// unbuilt, which brings the total to kTableCount.
TEST(DataMapsMemory, EachTableTakesOneBlockAtItsFirstLookup) {
    BudgetResource memory(1 << 20);
    // Declared after the resource and therefore destroyed before it, since the maps give their
    // memory back to it.
    const VocabularyMaps maps(&memory);
    EXPECT_EQ(memory.requests, 0);
    EXPECT_EQ(TranslateKey(maps, "254.1 Hz", ValueTypeNamed("ctcss")), 49);
    EXPECT_EQ(TranslateKey(maps, "67.0 Hz", ValueTypeNamed("ctcss")), 0);
    EXPECT_EQ(memory.requests, 1);
    EXPECT_EQ(*TranslateValue(maps, 6, ValueTypeNamed("power")), "Mid-H");
    EXPECT_EQ(memory.requests, 2);
    maps.BuildAll();
    EXPECT_EQ(memory.requests, int(kTableCount));
}

TEST(DataMapsMemory, RunningOutWhileBuildingThrowsLeavesNothingAndALaterLookupBuildsAgain) {
    // LeakSanitizer checks that nothing of the half-built maps stays behind.
    const std::size_t rows = CountRecords(kCtcssTable);
    // The last budget is a single byte short of what ArenaBytes asks for this table, so it also
    // checks that the computed size is really requested.
    for (std::size_t budget : {std::size_t{0}, std::size_t{100}, ValueMaps::ArenaBytes(rows) - 1}) {
        BudgetResource memory(budget);
        const VocabularyMaps maps(&memory);
        EXPECT_THROW(TranslateKey(maps, "254.1 Hz", ValueTypeNamed("ctcss")), std::bad_alloc) << budget;
        // BuildAll needs this table too, and the budget has not grown, so it cannot succeed
        // either.
        EXPECT_THROW(maps.BuildAll(), std::bad_alloc) << budget;
        // The same maps object is used again: a failed build must not be remembered as done, or
        // this lookup would find an empty or partial table.
        memory.Give(1 << 20);
        EXPECT_EQ(TranslateKey(maps, "254.1 Hz", ValueTypeNamed("ctcss")), 49) << budget;
    }
}

// Threads that ask for tables nobody has asked for yet all get the one set of maps, whole.
TEST(DataMapsThreads, FirstLookupsFromManyThreadsAtOnceMeetTheSameMaps) {
    // Whether threads collide depends on timing, hence many rounds. Each needs new maps, because a
    // table has only one first lookup.
    for (int round = 0; round < 20; ++round) {
        const VocabularyMaps maps;
        constexpr int kThreads = 8;
        std::atomic<int> waiting{kThreads};
        // Sized before the threads start and never resized; each thread writes only its own
        // element, so no lock is needed, and the results are read after the joins.
        std::vector<std::array<const ValueMaps*, kTableCount>> seen(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                // A starting gate: each thread counts itself in and spins until the last one has
                // arrived, so that the lookups begin as close together as possible.
                for (--waiting; waiting.load() > 0;) continue;
                // Each thread starts at another table, so that some meet on one and some do not.
                for (std::size_t step = 0; step < kTableCount; ++step) {
                    // Thread 3 visits tables 3, 4, ... and wraps round to 2, so each thread still
                    // asks for every table once.
                    const std::size_t t = (step + i) % kTableCount;
                    seen[i][t] = &maps[t];
                    // Checked inside the thread, at the moment the table is handed out: a table
                    // published before it was filled would show too few entries here.
                    EXPECT_EQ(seen[i][t]->text_to_code.size(), CountRecords(kValueTables[t].records));
                    EXPECT_EQ(seen[i][t]->code_to_text.size(), CountRecords(kValueTables[t].records));
                }
            });
        for (std::thread& thread : threads) thread.join();
        // Equal addresses mean that no thread was given a second copy of a table.
        for (int i = 1; i < kThreads; ++i)
            for (std::size_t t = 0; t < kTableCount; ++t) EXPECT_EQ(seen[i][t], seen[0][t]) << t;
    }
}

// Reads the resource script from the source tree. A file that cannot be opened gives an empty
// string and no error here; the failure then shows in the tests that compare headings.
std::string StringTable() {
    std::ifstream file(std::string(TARNIX_SOURCE_DIR) + "/resources/strings.rc");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ColumnHeadings, TheLibrarysStringTable) {
    const auto resources = fakes::FakeResources::FromStringTable(StringTable());
    std::map<unsigned, std::string> expected = {
        {100, "Tarnix"},
        {101, "Receive\nFrequency"},
        {102, "Transmit\nFrequency"},
        {103, "Offset\nFrequency"},
        {104, "Offset\nDirection"},
        {105, "Offset\nReverse"},
        {106, "Operating\nMode"},
        {107, "Name"},
        {108, "Show\nName"},
        {109, "Tone Mode"},
        {110, "CTCSS"},
        {111, "Rx\nCTCSS"},
        {112, "DCS"},
        {113, "Rx\nCTCSS"},
        {114, "DCS\nPolarity"},
        {115, "Tx\nPower"},
        {116, "Skip"},
        {117, "Step"},
        {118, "Mask"},
        {119, "Attenuator"},
        {120, "Tx\nInhibit"},
        {121, "ANI\nCode"},
        {122, "Pager"},
        {123, "Pager\nChannel"},
        {124, "Pager\nCode"},
        {149, "Bank"},
        {150, "Bank Channel\nNumber"},
        {151, "Comment"},
        {152, "Clock\nShift"},
        {153, "Half\nDev"},
        {157, "Title"},
        {158, "Help File Name"},
        {159, "Your Help String"},
        {160, "Tx\nNarrow"},
        {161, "Pager\nEnable"},
        {162, "Icon"},
    };
    // The bank names fill the gap between 124 and 149: Bank 1 is 125 and Bank 24 is 148.
    for (unsigned k = 1; k <= 24; ++k) expected[124 + k] = "Bank " + std::to_string(k);
    // Whole maps are compared, so an extra string in the script fails the test just as a missing
    // one does.
    EXPECT_EQ(resources.strings, expected);
}

// The ids do not run on with the columns: 25 and 26 jump to 152 and 153, 27 to 50 go back to 125
// to 148, and 54 to 56 jump to 160 to 162. The cases sit on both sides of most of these jumps.
TEST(ColumnHeadings, ColumnsOneToFiftySixLoadTheirResources) {
    auto resources = fakes::FakeResources::FromStringTable(StringTable());
    const struct {
        int32_t column;
        unsigned id;
        const char* heading;
    } cases[] = {
        {1, 101, "Receive\nFrequency"},
        {11, 111, "Rx\nCTCSS"},
        {13, 113, "Rx\nCTCSS"},
        {15, 115, "Tx\nPower"},
        {24, 124, "Pager\nCode"},
        {25, 152, "Clock\nShift"},
        {26, 153, "Half\nDev"},
        {27, 125, "Bank 1"},
        {36, 134, "Bank 10"},
        {50, 148, "Bank 24"},
        {51, 149, "Bank"},
        {52, 150, "Bank Channel\nNumber"},
        {53, 151, "Comment"},
        {54, 160, "Tx\nNarrow"},
        {55, 161, "Pager\nEnable"},
        {56, 162, "Icon"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HeaderResourceId(c.column), c.id) << c.column;
        EXPECT_EQ(GetHeader(resources, c.column), c.heading) << c.column;
    }
    // Every column has a heading of its own resource, none of 100, 154-159.
    std::set<unsigned> ids;
    // From 101 to 162 without 154 to 159 there are 56 ids, as many as there are columns. With no
    // id repeated, every one of them is used exactly once.
    for (int32_t column = 1; column <= 56; ++column) {
        const unsigned id = HeaderResourceId(column);
        EXPECT_TRUE(ids.insert(id).second) << column;
        EXPECT_FALSE(GetHeader(resources, column).empty()) << column;
        EXPECT_TRUE(id >= 101 && id <= 162 && (id < 154 || id > 159)) << column;
    }
    // Bank k is column 26 + k, so the banks cover columns 27 to 50.
    for (int k = 1; k <= 24; ++k) EXPECT_EQ(GetHeader(resources, 26 + k), "Bank " + std::to_string(k));
}

// Id 0 stands for "no resource". The empty request list shows that GetHeader answers from the
// range alone and does not ask for id 0.
TEST(ColumnHeadings, OutOfRangeIsEmptyWithoutLoadingAnything) {
    auto resources = fakes::FakeResources::FromStringTable(StringTable());
    for (int32_t column : {0, -1, 57, 100, INT_MIN, INT_MAX}) {
        EXPECT_EQ(HeaderResourceId(column), 0u) << column;
        EXPECT_EQ(GetHeader(resources, column), "") << column;
    }
    EXPECT_TRUE(resources.requested.empty());
}

// Unlike a column out of range, a valid column does ask for its resource, and an absent one turns
// into empty text instead of an error.
TEST(ColumnHeadings, AMissingResourceIsEmptyText) {
    fakes::FakeResources resources;
    EXPECT_EQ(GetHeader(resources, 1), "");
    EXPECT_EQ(resources.requested, std::vector<unsigned>{101});
}

// A conversion with a visible effect, so the tests can tell the converted heading from the loaded
// text. The cast to unsigned char is needed because toupper is undefined for negative values other
// than EOF.
std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
using Headings = HeadingCache<std::string, &Upper>;

TEST(HeadingCache, EachHeadingIsLoadedOnceAndKept) {
    auto resources = fakes::FakeResources::FromStringTable(StringTable());
    Headings cache;
    const std::string& first = cache.Get(resources, 15);
    EXPECT_EQ(first, "TX\nPOWER");
    // Changed after the first load: a cache that went back to the resource would now return
    // "CHANGED".
    resources.strings[115] = "changed";  // never read again
    // The address is compared, so returning an equal but freshly made string would not pass.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(&cache.Get(resources, 15), &first);
    EXPECT_EQ(cache.Get(resources, 1), "RECEIVE\nFREQUENCY");
    EXPECT_EQ(cache.Get(resources, 56), "ICON");
    // One request for each column in the order first asked, although column 15 was read four
    // times.
    EXPECT_EQ(resources.requested, (std::vector<unsigned>{115, 101, 162}));
    // A missing resource is kept as empty text too; columns without one load nothing.
    fakes::FakeResources empty;
    Headings other;
    EXPECT_EQ(other.Get(empty, 2), "");
    EXPECT_EQ(other.Get(empty, 2), "");
    for (int32_t column : {0, -1, 57, INT_MIN, INT_MAX}) EXPECT_EQ(other.Get(empty, column), "") << column;
    // The second Get for column 2 adds no request, so "missing" is remembered as an answer too.
    EXPECT_EQ(empty.requested, std::vector<unsigned>{102});
}

// Threads that ask at once all see one kept copy of each heading.
class CountingResources final : public platform::Resources {
public:
    // Answers every id, so any difference the threads see would come from the cache. The counter
    // is atomic because several threads may be in here at once.
    std::optional<std::string> LoadString(unsigned id) override {
        loads.fetch_add(1);
        return "heading " + std::to_string(id);
    }
    std::atomic<int> loads{0};
};

TEST(HeadingCache, ThreadsShareOneCopy) {
    CountingResources resources;
    Headings cache;
    constexpr int kThreads = 8;
    std::vector<const std::string*> seen[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The addresses are kept past the call, which relies on a heading staying in place
            // while other columns are loaded.
            for (int32_t column = 1; column <= 56; ++column) seen[t].push_back(&cache.Get(resources, column));
        });
    for (auto& thread : threads) thread.join();
    // Compares the vectors of addresses, so all 56 columns must give each thread the same string
    // object.
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    // Index 14 is column 15, whose id is 115; the capitals show that the kept copy is the
    // converted one.
    EXPECT_EQ(*seen[0][14], "HEADING 115");
    // A lower bound only: each column is loaded at least once, but threads that meet on the same
    // heading may each load it, as long as one copy is kept.
    EXPECT_GE(resources.loads.load(), 56);
}

}  // namespace
}  // namespace tarnix::vocabulary
