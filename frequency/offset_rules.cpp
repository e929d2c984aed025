/*
 * Turns a receive and a transmit frequency into an offset and a direction, and back again, from
 * three constant tables. The standard-offset and shift tables are searched from the top and the
 * first matching row wins, so row order matters. The offset calculation measures the distance,
 * checks it against the radio type's rule, and falls back to the receive frequency's standard
 * offset when the rule rejects it. Nothing here keeps state between calls.
 */
#include "frequency/offset_rules.h"

#include <limits>

namespace tarnix::frequency {

// Bounds must stay ascending: 146520000 passes the first two rows and stops at 200000000, giving
// 600000.
const StandardOffsetRow kStandardOffsets[7] = {
    {30000000, 100000},
    {55000000, 1000000},
    {200000000, 600000},
    {300000000, 1600000},
    {450000000, 5000000},
    {500000000, 3000000},
    {std::numeric_limits<int64_t>::max(), 25000000},
};

// Shared ends are claimed by one row only: 147000000 is plus, since the row before excludes it.
// Gaps, such as 146500000, are simplex.
const ShiftRow kRepeaterShifts[7] = {
    {145100000, true, 145500000, true, kMinus},  {146000000, true, 146400000, true, kPlus},
    {146600000, true, 147000000, false, kMinus}, {147000000, true, 147400000, false, kPlus},
    {147600000, true, 148000000, true, kMinus},  {440000000, true, 445000000, true, kPlus},
    {445000000, false, 450000000, true, kMinus},
};

const UsableOffsetRule kUsableOffsetRules[2] = {
    {0, {50000, 0}, 99950000, kNoUsableOffset},
    {1, {5000, 6250}, 19950000, kNoUsableOffsetType1},
};

int32_t GetOffsetForFrequency(int32_t freq) {
    for (const StandardOffsetRow& row : kStandardOffsets)
        if (freq < row.below) return row.offset;
    return kStandardOffsets[6].offset;  // not reached: the last bound is above every frequency
}

int32_t GetARSOffset(int32_t freq) {
    for (const ShiftRow& row : kRepeaterShifts) {
        const bool above_low = row.low_included ? freq >= row.low : freq > row.low;
        const bool below_high = row.high_included ? freq <= row.high : freq < row.high;
        if (above_low && below_high) return row.direction;
    }
    return kSimplex;
}

namespace {

const UsableOffsetRule* RuleFor(int32_t radio_type) {
    for (const UsableOffsetRule& rule : kUsableOffsetRules)
        if (rule.radio_type == radio_type) return &rule;
    return nullptr;
}

// Skipping step 0 also avoids a division by zero. For type 1, 12500 passes as twice 6250, though
// 5000 does not divide it.
bool Usable(const UsableOffsetRule& rule, int64_t offset) {
    if (offset > rule.max) return false;
    for (int32_t step : rule.steps)
        if (step != 0 && offset % step == 0) return true;
    return false;
}

}  // namespace

OffsetAndShift CalcOffsetFrequency(int32_t radio_type, int32_t rf, int32_t tf,
                                   const std::function<int32_t(int32_t)>& standard_offset) {
    int32_t shift = kSimplex;
    int64_t offset = -1;
    if (tf == rf) {
        offset = standard_offset(rf);
    } else if (tf < rf) {
        shift = kMinus;
        offset = int64_t{rf} - tf;
    } else {
        shift = kPlus;
        offset = int64_t{tf} - rf;
    }
    const UsableOffsetRule* rule = RuleFor(radio_type);
    // The distance can reach 4294967295, so this test also protects the narrowing cast in the
    // return, even for radio types without a rule.
    const bool fits = offset <= std::numeric_limits<int32_t>::max();
    if (!fits || (rule && !Usable(*rule, offset))) {
        offset = standard_offset(rf);
        shift = rule ? rule->unusable_direction : kNoUsableOffset;
    }
    return {static_cast<int32_t>(offset), shift};
}

OffsetAndShift CalcOffsetFrequency(int32_t radio_type, int32_t rf, int32_t tf) {
    return CalcOffsetFrequency(radio_type, rf, tf, [](int32_t f) { return GetOffsetForFrequency(f); });
}

// Any other direction, kNoUsableOffsetType1 included, returns rf unchanged.
int32_t CalcTxFrequency(int32_t rf, int32_t of, int32_t shift) {
    int64_t tf = rf;
    if (shift == kMinus)
        tf = int64_t{rf} - of;
    else if (shift == kPlus)
        tf = int64_t{rf} + of;
    else if (shift == kNoUsableOffset)
        return -1;
    const bool fits = tf >= std::numeric_limits<int32_t>::min() && tf <= std::numeric_limits<int32_t>::max();
    return fits ? static_cast<int32_t>(tf) : -1;
}

}  // namespace tarnix::frequency
