// What a Data object keeps: its lookup maps, its decimal character and its Counter.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "vocabulary/value_tables.h"

namespace tarnix::vocabulary {

// Hashes display texts so that a lookup by string_view needs no string of its own.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Texts compare byte for byte: letter case and blanks are part of a text.
using TextToCode = std::pmr::unordered_map<std::pmr::string, int32_t, TextHash, std::equal_to<>>;
using CodeToText = std::pmr::unordered_map<int32_t, std::pmr::string>;

struct ValueMaps {
    explicit ValueMaps(std::pmr::memory_resource* memory) : text_to_code(memory), code_to_text(memory) {}
    TextToCode text_to_code;
    CodeToText code_to_text;
};

struct DataState {
    // upstream gives the arena its memory; std::bad_alloc from it ends the building.
    explicit DataState(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource())
        : arena(kArenaBytes, upstream), maps(MakeMaps(&arena, std::make_index_sequence<kTableCount>())) {}
    DataState(const DataState&) = delete;
    DataState& operator=(const DataState&) = delete;

    // The maps' entries and texts come from one block per object, taken in a piece and
    // given back in a piece, so building and destroying them costs few allocations.
    // Declared first: it outlives the maps.
    std::pmr::monotonic_buffer_resource arena;
    std::array<ValueMaps, kTableCount> maps;  // in the order of kValueTables, filled by BuildMaps
    char decimal_separator = 0;               // 0 until fetched from the user's regional settings
    int16_t counter = 0;

    static constexpr std::size_t kArenaBytes = 24 * 1024;  // the ten tables' maps take about 18 KB

private:
    template <std::size_t... I>
    static std::array<ValueMaps, kTableCount> MakeMaps(std::pmr::memory_resource* memory, std::index_sequence<I...>) {
        return {{((void)I, ValueMaps(memory))...}};
    }
};

}  // namespace tarnix::vocabulary
