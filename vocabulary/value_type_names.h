// Names of the value types for people and scripts: "power" for 11, "ctcss" for 13.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnix::vocabulary {

// The name of a value type with a table, or nothing.
std::optional<std::string_view> ValueTypeName(int32_t value_type);

// The value type of a name (letter case ignored) or of a decimal number that is a value type
// with a table; nothing for any other text.
std::optional<int32_t> ValueTypeFromName(std::string_view text);

// The value types with a table, in their numeric order.
std::optional<int32_t> ValueTypeAt(std::size_t index);

}  // namespace tarnix::vocabulary
