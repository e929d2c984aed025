// The ten value tables: the library's fixed vocabulary of coded channel fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace tarnix::vocabulary {

// One row of a value table. A table ends with a record whose code is kTerminator.
struct ValueRecord {
    int32_t code;
    char text[100];  // zero-terminated, at most 99 characters
};

constexpr int32_t kTerminator = -1;
constexpr std::size_t kTextBytes = sizeof(ValueRecord::text);

extern const ValueRecord kPowerTable[];
extern const ValueRecord kOffsetDirectionTable[];
extern const ValueRecord kToneModeTable[];
extern const ValueRecord kOperatingModeTable[];
extern const ValueRecord kSkipTable[];
extern const ValueRecord kStepTable[];
extern const ValueRecord kDcsPolarityTable[];
extern const ValueRecord kPresetOffsetTable[];
extern const ValueRecord kPagerTable[];
extern const ValueRecord kCtcssTable[];

// One row per value type: its number (as the host passes it in ValueType / KeyString), its
// name for people and scripts, and its records. Everything else about value types is
// derived from these rows.
struct ValueTable {
    int32_t value_type;
    std::string_view name;
    const ValueRecord* records;  // up to and including the terminator
};

// The tables in the order in which a Data object builds their maps.
inline constexpr ValueTable kValueTables[] = {
    {11, "power", kPowerTable},
    {2, "offset-direction", kOffsetDirectionTable},
    {10, "tone-mode", kToneModeTable},
    {4, "mode", kOperatingModeTable},
    {8, "skip", kSkipTable},
    {9, "step", kStepTable},
    {1, "dcs-polarity", kDcsPolarityTable},
    {3, "preset-offset", kPresetOffsetTable},
    {7, "pager", kPagerTable},
    {13, "ctcss", kCtcssTable},
};
inline constexpr std::size_t kTableCount = std::size(kValueTables);

// The number of the value type of that name; a name without a row does not compile.
consteval int32_t ValueTypeNamed(std::string_view name) {
    for (const ValueTable& table : kValueTables)
        if (table.name == name) return table.value_type;
    throw "no value type of that name";
}

// Rows before the terminator; the tables carry no stored count.
std::size_t CountRecords(const ValueRecord* records);

// Position of a value type's table in kValueTables, or -1 for a value type without one.
int TableIndex(int32_t value_type);

}  // namespace tarnix::vocabulary
