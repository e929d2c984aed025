/*
 * Translates between value type numbers and their names, and lists the numbers in order. Names and
 * numbers come from kValueTables, and TableIndex decides whether a number has a table.
 */
#include "vocabulary/value_type_names.h"

#include <algorithm>
#include <array>

#include "vocabulary/value_tables.h"

namespace tarnix::vocabulary {
namespace {

// The value types in their numeric order.
constexpr std::array<int32_t, kTableCount> kByNumber = [] {
    std::array<int32_t, kTableCount> types{};
    for (std::size_t t = 0; t < kTableCount; ++t) types[t] = kValueTables[t].value_type;
    // The rows stand in building order, 11 first; sorted they give 1, 2, 3, 4, 7, 8, 9, 10, 11,
    // 13.
    std::sort(types.begin(), types.end());
    return types;
}();

// Only a is folded to lower case, and only A to Z, so b must already be lower case to match.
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
    const int table = TableIndex(value_type);
    if (table < 0) return std::nullopt;
    return kValueTables[table].name;
}

std::optional<int32_t> ValueTypeFromName(std::string_view text) {
    for (const ValueTable& table : kValueTables)
        if (SameLetters(text, table.name)) return table.value_type;
    // A number: one or two digits, and it must be a value type with a table.
    if (text.empty() || text.size() > 2) return std::nullopt;
    int32_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Two digits reach 99 at most, so this cannot overflow; "07" gives 7.
        number = number * 10 + (c - '0');
    }
    if (TableIndex(number) < 0) return std::nullopt;
    return number;
}

// Counting index up from 0 until nothing comes back visits each value type once.
std::optional<int32_t> ValueTypeAt(std::size_t index) {
    if (index >= kByNumber.size()) return std::nullopt;
    return kByNumber[index];
}

}  // namespace tarnix::vocabulary
