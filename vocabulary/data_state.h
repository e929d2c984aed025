// What a Data object keeps: its lookup maps, its decimal character and its Counter.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vocabulary/value_tables.h"

namespace tarnix::vocabulary {

// Hashes display texts so that a lookup by string_view needs no string of its own.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Texts compare byte for byte: letter case and blanks are part of a text.
using TextToCode = std::unordered_map<std::string, int32_t, TextHash, std::equal_to<>>;
using CodeToText = std::unordered_map<int32_t, std::string>;

struct ValueMaps {
    TextToCode text_to_code;
    CodeToText code_to_text;
};

struct DataState {
    std::array<ValueMaps, kTableCount> maps;  // in the order of kValueTables, filled by BuildMaps
    char decimal_separator = 0;              // 0 until fetched from the user's regional settings
    int16_t counter = 0;
};

}  // namespace tarnix::vocabulary
