// The ten value tables: the library's fixed vocabulary of coded channel fields.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tarnix::vocabulary {

// One row of a value table. A table ends with a record whose code is kTerminator.
struct ValueRecord {
    int32_t code;
    char text[100];  // zero-terminated, at most 99 characters
};

constexpr int32_t kTerminator = -1;
constexpr std::size_t kTextBytes = sizeof(ValueRecord::text);

// Value types, as the host passes them in ValueType / KeyString.
enum ValueType : int32_t {
    kDcsPolarity = 1,
    kOffsetDirection = 2,
    kPresetOffset = 3,
    kOperatingMode = 4,
    kPager = 7,
    kSkip = 8,
    kStep = 9,
    kToneMode = 10,
    kPower = 11,
    kCtcss = 13,
};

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

struct ValueTable {
    int32_t value_type;
    const ValueRecord* records;  // up to and including the terminator
};

// The tables in the order in which a Data object builds their maps.
constexpr std::size_t kTableCount = 10;
extern const ValueTable kValueTables[kTableCount];

// Rows before the terminator; the tables carry no stored count.
std::size_t CountRecords(const ValueRecord* records);

// Position of a value type's table in kValueTables, or -1 for a value type without one.
int TableIndex(int32_t value_type);

}  // namespace tarnix::vocabulary
