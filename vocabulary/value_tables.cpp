/*
 * Holds the records of the coded channel fields and finds the table that belongs to a value type's
 * number. Each table is a constant array closed by a kTerminator record, so CountRecords learns
 * its length by walking it. TableIndex reads an array worked out at compile time from
 * kValueTables, after a static_assert has refused rows that would make that array ambiguous. A new
 * value type therefore needs its records and a row in kValueTables; the index follows from the
 * row.
 */
#include "vocabulary/value_tables.h"

#include <algorithm>
#include <array>

namespace tarnix::vocabulary {

// No text may occur twice within a table: ValueMaps fills its maps by text, so a later record
// would replace the earlier code, which would then have no text.
const ValueRecord kPowerTable[] = {
    {0, "Low"}, {1, "Medium"}, {2, "High"}, {3, "Low2"}, {4, "Low3"}, {5, "Mid-L"}, {6, "Mid-H"}, {kTerminator, ""},
};

const ValueRecord kOffsetDirectionTable[] = {
    {0, "Simplex"}, {1, "Minus"}, {2, "Plus"}, {3, "-DUP"}, {4, "+DUP"}, {5, "Split"}, {kTerminator, ""},
};

const ValueRecord kToneModeTable[] = {
    {0, "None"},   {1, "Tone"},      {2, "T Sql"},      {3, "DCS"},   {4, "Bell"},
    {5, "DTCS"},   {6, "DTCS Beep"}, {7, "T Sql Beep"}, {8, "RV TN"}, {9, "D Code"},
    {10, "T DCS"}, {11, "D Tone"},   {12, "ETSQ"},      {13, "WX"},   {kTerminator, ""},
};

const ValueRecord kOperatingModeTable[] = {
    {0, "FM"}, {1, "AM"},   {2, "WFM"},       {3, "FM Narrow"},    {4, "AM Narrow"}, {5, "LSB"},    {6, "USB"},
    {7, "CW"}, {8, "CW-R"}, {9, "CW Narrow"}, {10, "CW-R Narrow"}, {11, "Packet"},   {12, "DIGIT"}, {kTerminator, ""},
};

const ValueRecord kSkipTable[] = {
    {0, "Off"}, {1, "Skip"}, {2, "P Scan"}, {3, "Memory"}, {4, "Frequency"}, {kTerminator, ""},
};

// Stored in this order, not in code order.
const ValueRecord kStepTable[] = {
    {0, "5 kHz"},    {1, "6.25 kHz"}, {12, "8.33 kHz"}, {2, "9 kHz"},      {3, "10 kHz"},
    {4, "12.5 kHz"}, {5, "15 kHz"},   {6, "20 kHz"},    {7, "25 kHz"},     {8, "30 kHz"},
    {9, "50 kHz"},   {10, "100 kHz"}, {11, "200 kHz"},  {13, "100 Hz"},    {14, "500 Hz"},
    {15, "1 kHz"},   {16, "8 kHz"},   {128, "USER"},    {kTerminator, ""},
};

const ValueRecord kDcsPolarityTable[] = {
    {0, "Both N"}, {1, "TN-RR"}, {2, "TR-RN"}, {3, "Both R"}, {4, "Normal"}, {5, "Reverse"}, {kTerminator, ""},
};

// Code 255 is one blank: text, not empty text.
const ValueRecord kPresetOffsetTable[] = {
    {255, " "},      {0, "100 kHz"},  {1, "500 kHz"},  {2, "600 kHz"},  {3, "1.00 MHz"},   {4, "1.60 MHz"},
    {5, "3.00 MHz"}, {6, "5.00 MHz"}, {7, "7.60 MHz"}, {8, "25.0 MHz"}, {kTerminator, ""},
};

const ValueRecord kPagerTable[] = {
    {0, "Off"},  {1, "DTMF"},         {2, "CSQL"},         {3, "PGR"},
    {4, "Page"}, {5, "Code Squelch"}, {6, "Trigger Page"}, {kTerminator, ""},
};

const ValueRecord kCtcssTable[] = {
    {0, "67.0 Hz"},   {1, "69.3 Hz"},   {2, "71.9 Hz"},    {3, "74.4 Hz"},   {4, "77.0 Hz"},   {5, "79.7 Hz"},
    {6, "82.5 Hz"},   {7, "85.4 Hz"},   {8, "88.5 Hz"},    {9, "91.5 Hz"},   {10, "94.8 Hz"},  {11, "97.4 Hz"},
    {12, "100.0 Hz"}, {13, "103.5 Hz"}, {14, "107.2 Hz"},  {15, "110.9 Hz"}, {16, "114.8 Hz"}, {17, "118.8 Hz"},
    {18, "123.0 Hz"}, {19, "127.3 Hz"}, {20, "131.8 Hz"},  {21, "136.5 Hz"}, {22, "141.3 Hz"}, {23, "146.2 Hz"},
    {24, "151.4 Hz"}, {25, "156.7 Hz"}, {26, "159.8 Hz"},  {27, "162.2 Hz"}, {28, "165.5 Hz"}, {29, "167.9 Hz"},
    {30, "171.3 Hz"}, {31, "173.8 Hz"}, {32, "177.3 Hz"},  {33, "179.9 Hz"}, {34, "183.5 Hz"}, {35, "186.2 Hz"},
    {36, "189.9 Hz"}, {37, "192.8 Hz"}, {38, "196.6 Hz"},  {39, "199.5 Hz"}, {40, "203.5 Hz"}, {41, "206.5 Hz"},
    {42, "210.7 Hz"}, {43, "218.1 Hz"}, {44, "225.7 Hz"},  {45, "229.1 Hz"}, {46, "233.6 Hz"}, {47, "241.8 Hz"},
    {48, "250.3 Hz"}, {49, "254.1 Hz"}, {kTerminator, ""},
};

// Requires a terminated table: nothing else stops the walk. The terminator is not counted, so
// kSkipTable gives 5.
std::size_t CountRecords(const ValueRecord* records) {
    std::size_t n = 0;
    while (records[n].code != kTerminator) ++n;
    return n;
}

namespace {

// Each number and each name belongs to one row, and a number indexes kIndexOf.
static_assert([] {
    for (std::size_t a = 0; a < kTableCount; ++a) {
        // A negative number could not index kIndexOf, and an empty name would make
        // ValueTypeFromName accept empty text.
        if (kValueTables[a].value_type < 0 || kValueTables[a].name.empty()) return false;
        // Starting at a + 1 compares each pair of rows once and no row with itself.
        for (std::size_t b = a + 1; b < kTableCount; ++b)
            if (kValueTables[a].value_type == kValueTables[b].value_type ||
                kValueTables[a].name == kValueTables[b].name)
                return false;
    }
    // Positions are stored as int8_t in kIndexOf, which holds nothing above 127.
    return kTableCount < 128;
}());

// Sets the size of kIndexOf: the largest number is 13, so the array has 14 elements.
constexpr int32_t kLargestValueType = [] {
    int32_t largest = 0;
    for (const ValueTable& table : kValueTables) largest = std::max(largest, table.value_type);
    return largest;
}();

// The inverse of the rows' order, by value type; -1 where a number has no row.
constexpr std::array<int8_t, kLargestValueType + 1> kIndexOf = [] {
    std::array<int8_t, kLargestValueType + 1> index{};
    // Zero would be wrong for a gap, since 0 is the position of the first table.
    index.fill(-1);
    // Value type 11 stands in the first row, so index[11] becomes 0; index[13] becomes 9, while 5,
    // which has no row, keeps -1.
    for (std::size_t t = 0; t < kTableCount; ++t) index[kValueTables[t].value_type] = static_cast<int8_t>(t);
    return index;
}();

}  // namespace

int TableIndex(int32_t value_type) {
    // The range test must come before the array read, as callers may pass any number: 14 ends
    // here, 5 gets its -1 from the array.
    if (value_type < 0 || value_type > kLargestValueType) return -1;
    return kIndexOf[value_type];
}

}  // namespace tarnix::vocabulary
