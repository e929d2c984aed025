/*
 * Builds the lookup maps of every value table in one arena and shares a single instance. Each
 * table fills its text map first, then the inverse, then the direct array.
 */
#include "vocabulary/vocabulary_maps.h"

#include <utility>

namespace tarnix::vocabulary {
namespace {

template <std::size_t... I>
std::array<ValueMaps, kTableCount> EmptyMaps(std::pmr::memory_resource* memory, std::index_sequence<I...>) {
    return {{((void)I, ValueMaps(memory))...}};
}

void Fill(const ValueRecord* records, ValueMaps& maps) {
    const std::size_t rows = CountRecords(records);
    // Sizing the buckets up front avoids regrowth, whose discarded bucket arrays the monotonic
    // arena would not reuse.
    maps.text_to_code.rehash(rows);
    // If a text repeats, its last row wins.
    for (std::size_t r = 0; r < rows; ++r) maps.text_to_code[records[r].text] = records[r].code;
    // The inverse comes from the text map, so both always hold the same pairs.
    maps.code_to_text.rehash(rows);
    for (const auto& [text, code] : maps.text_to_code) maps.code_to_text[code] = text;
    // The pointers refer to texts inside code_to_text, so this runs once that map is complete, and
    // its entries must stay in place afterwards.
    for (const auto& [code, text] : maps.code_to_text)
        if (code >= 0 && code < ValueMaps::kDirectCodes) maps.by_code[static_cast<std::size_t>(code)] = &text;
}

}  // namespace

VocabularyMaps::VocabularyMaps(std::pmr::memory_resource* upstream)
    : arena_(kArenaBytes, upstream), maps_(EmptyMaps(&arena_, std::make_index_sequence<kTableCount>())) {
    for (std::size_t t = 0; t < kTableCount; ++t) Fill(kValueTables[t].records, maps_[t]);
}

const VocabularyMaps& SharedMaps() {
    static const VocabularyMaps maps;
    return maps;
}

}  // namespace tarnix::vocabulary
