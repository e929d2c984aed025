// Repeater offsets, offset directions and transmit frequencies from fixed band tables.
#pragma once
#include <cstdint>
#include <functional>

namespace tarnix::frequency {

// Offset directions, the codes of the offset-direction table.
constexpr int32_t kSimplex = 0;
constexpr int32_t kMinus = 1;
constexpr int32_t kPlus = 2;
constexpr int32_t kNoUsableOffset = 3;        // radio type 0: the distance is no usable offset
constexpr int32_t kNoUsableOffsetType1 = -1;  // radio type 1: the same

// Standard offset: the first row whose bound the frequency lies below; the last row has none.
struct StandardOffsetRow {
    int64_t below;
    int32_t offset;
};
extern const StandardOffsetRow kStandardOffsets[7];

// Automatic repeater shift: a range with its own kind of bound at each end.
struct ShiftRow {
    int32_t low;
    bool low_included;
    int32_t high;
    bool high_included;
    int32_t direction;
};
extern const ShiftRow kRepeaterShifts[7];

// Usable offsets of a radio type: a whole multiple of one of the steps and at most max.
struct UsableOffsetRule {
    int32_t radio_type;
    int32_t steps[2];  // 0 marks an unused step
    int32_t max;
    int32_t unusable_direction;
};
extern const UsableOffsetRule kUsableOffsetRules[2];

int32_t GetOffsetForFrequency(int32_t freq);
// The direction (0, 1 or 2) the shift table gives a frequency.
int32_t GetARSOffset(int32_t freq);

struct OffsetAndShift {
    int32_t offset;
    int32_t shift;
};

// The offset and direction between a receive and a transmit frequency. standard_offset is
// the object's own GetOffsetForFrequency. Distances are taken in 64 bits; one beyond the
// signed 32-bit range is no usable offset for any radio type (standard offset, direction 3,
// or -1 for radio type 1).
OffsetAndShift CalcOffsetFrequency(int32_t radio_type, int32_t rf, int32_t tf,
                                   const std::function<int32_t(int32_t)>& standard_offset);
OffsetAndShift CalcOffsetFrequency(int32_t radio_type, int32_t rf, int32_t tf);

// The transmit frequency; -1 for direction 3 and for a sum or difference beyond the signed
// 32-bit range.
int32_t CalcTxFrequency(int32_t rf, int32_t of, int32_t shift);

}  // namespace tarnix::frequency
