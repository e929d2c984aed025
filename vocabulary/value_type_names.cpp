/*
 * Translates between value type numbers and their names by scanning one small table, so both
 * directions agree. Text that matches no name is then tried as a decimal number.
 */
#include "vocabulary/value_type_names.h"

#include "vocabulary/value_tables.h"

namespace tarnix::vocabulary {
namespace {

struct Named {
    int32_t value_type;
    std::string_view name;
};

// ValueTypeAt returns these rows by position, so their order here is the order callers see and
// must stay numeric.
constexpr Named kNames[] = {
    {kDcsPolarity, "dcs-polarity"},
    {kOffsetDirection, "offset-direction"},
    {kPresetOffset, "preset-offset"},
    {kOperatingMode, "mode"},
    {kPager, "pager"},
    {kSkip, "skip"},
    {kStep, "step"},
    {kToneMode, "tone-mode"},
    {kPower, "power"},
    {kCtcss, "ctcss"},
};

// Folds only a to lower case, so b must already be lower case: "CTCSS" matches "ctcss", but a
// capital in kNames would never match.
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string_view> ValueTypeName(int32_t value_type) {
    for (const Named& named : kNames)
        if (named.value_type == value_type) return named.name;
    return std::nullopt;
}

std::optional<int32_t> ValueTypeFromName(std::string_view text) {
    for (const Named& named : kNames)
        if (SameLetters(text, named.name)) return named.value_type;
    // A number: one or two digits, and it must be a value type with a table.
    if (text.empty() || text.size() > 2) return std::nullopt;
    int32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // "13" gives 1, then 1 * 10 + 3 = 13; the two-digit limit rules out overflow.
        number = number * 10 + (c - '0');
    }
    if (TableIndex(number) < 0) return std::nullopt;
    return number;
}

std::optional<int32_t> ValueTypeAt(std::size_t index) {
    if (index >= std::size(kNames)) return std::nullopt;
    return kNames[index].value_type;
}

}  // namespace tarnix::vocabulary
