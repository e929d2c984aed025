// Translation between the codes of a channel field and their display texts, the lists
// of choices a host fills its drop-down lists with, the grid's column headings, Counter.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/resources.h"
#include "vocabulary/data_state.h"
#include "vocabulary/vocabulary_maps.h"

namespace tarnix::vocabulary {

// Longest key that fits the key buffer (100 bytes with its terminating zero).
constexpr std::size_t kMaxKeyLength = kTextBytes - 1;

// The code of a display text, or -1 (unknown text, a key longer than the key buffer,
// or a value type without a table).
int32_t TranslateKey(const VocabularyMaps& maps, std::string_view key, int32_t value_type);

// The display text of a code: empty when the code is not in the table; nothing at all
// for a value type without a table (the caller's text then stays as it was).
// The view lives as long as the maps.
std::optional<std::string_view> TranslateValue(const VocabularyMaps& maps, int32_t code, int32_t value_type);

// The texts of the codes, each code taken as an unsigned 16-bit number, joined by TABs.
// A TAB goes before an element only when the text built so far is not empty.
std::string GetStringList(const VocabularyMaps& maps, std::span<const int16_t> codes, int32_t value_type);

// The grid's columns are numbered 1 to kColumnCount.
constexpr int32_t kColumnCount = 56;

// The string resource of a grid column, or 0 for a column without a heading.
unsigned HeaderResourceId(int32_t column);

// The heading of a grid column from the library's string resources; empty out of range.
std::string GetHeader(platform::Resources& resources, int32_t column);

inline int16_t GetCounter(const DataState& state) { return state.counter; }
inline void SetCounter(DataState& state, int16_t value) { state.counter = value; }

}  // namespace tarnix::vocabulary
