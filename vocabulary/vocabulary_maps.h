// The twenty lookup maps of the ten value tables, text to code and code to text. They are
// built once, never change afterwards, and every Data object reads the same ones.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory_resource>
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
using TextToCode = std::pmr::unordered_map<std::pmr::string, int32_t, TextHash, std::equal_to<>>;
using CodeToText = std::pmr::unordered_map<int32_t, std::pmr::string>;

struct ValueMaps {
    explicit ValueMaps(std::pmr::memory_resource* memory) : text_to_code(memory), code_to_text(memory) {}

    // The text of a code, or null. Every code of the tables lies below kDirectCodes, where the
    // answer is one array read; any other code is looked up in the map.
    const std::pmr::string* TextOf(int32_t code) const {
        if (code >= 0 && code < kDirectCodes) return by_code[static_cast<std::size_t>(code)];
        const auto found = code_to_text.find(code);
        return found == code_to_text.end() ? nullptr : &found->second;
    }

    static constexpr int32_t kDirectCodes = 256;
    TextToCode text_to_code;
    CodeToText code_to_text;
    std::array<const std::pmr::string*, kDirectCodes> by_code{};  // into code_to_text
};

class VocabularyMaps {
public:
    // Builds every map; upstream gives the arena its memory, and std::bad_alloc from it
    // ends the building with nothing left behind.
    explicit VocabularyMaps(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource());
    VocabularyMaps(const VocabularyMaps&) = delete;
    VocabularyMaps& operator=(const VocabularyMaps&) = delete;

    // By position in kValueTables.
    const ValueMaps& operator[](std::size_t table) const { return maps_[table]; }

    static constexpr std::size_t kArenaBytes = 24 * 1024;  // the ten tables' maps take about 18 KB

private:
    // The entries and texts come from one block, taken in a piece and given back in a
    // piece. Declared first: it outlives the maps.
    std::pmr::monotonic_buffer_resource arena_;
    std::array<ValueMaps, kTableCount> maps_;
};

// The module's maps, built by the first call (of any thread) and kept until it unloads.
// Throws std::bad_alloc when the building runs out of memory; a later call tries again.
const VocabularyMaps& SharedMaps();

}  // namespace tarnix::vocabulary
