// The twenty lookup maps of the ten value tables, text to code and code to text. A table's two
// maps are built when it is first asked for, never change afterwards, and every Data object
// reads the same ones.
#pragma once
#include <array>
#include <atomic>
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

// The two maps of one table. Their entries and texts come from one block, taken in a piece
// and given back in a piece; std::bad_alloc from it ends the building with nothing left
// behind.
struct ValueMaps {
    ValueMaps(const ValueRecord* records, std::pmr::memory_resource* upstream);
    ValueMaps(const ValueMaps&) = delete;
    ValueMaps& operator=(const ValueMaps&) = delete;

    // The text of a code, or null. Every code of the tables lies below kDirectCodes, where the
    // answer is one array read; any other code is looked up in the map.
    const std::pmr::string* TextOf(int32_t code) const {
        if (code >= 0 && code < kDirectCodes) return by_code[static_cast<std::size_t>(code)];
        const auto found = code_to_text.find(code);
        return found == code_to_text.end() ? nullptr : &found->second;
    }

    // The block that holds a table of this many rows, with room to spare.
    static constexpr std::size_t ArenaBytes(std::size_t rows) { return 512 + rows * 192; }

    static constexpr int32_t kDirectCodes = 256;
    std::pmr::monotonic_buffer_resource arena;  // declared first: it outlives the maps
    TextToCode text_to_code;
    CodeToText code_to_text;
    std::array<const std::pmr::string*, kDirectCodes> by_code{};  // into code_to_text
};

class VocabularyMaps {
public:
    // Builds nothing yet; upstream gives each table's block its memory, and must serve
    // several threads when they may ask for tables at once.
    explicit VocabularyMaps(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource())
        : upstream_(upstream) {}
    VocabularyMaps(const VocabularyMaps&) = delete;
    VocabularyMaps& operator=(const VocabularyMaps&) = delete;
    ~VocabularyMaps();

    // By position in kValueTables: the table's maps, built by the first call for it (of any
    // thread). Throws std::bad_alloc when the building runs out of memory; a later call
    // tries again. A program that asks for one table pays for that one alone.
    const ValueMaps& operator[](std::size_t table) const {
        if (const ValueMaps* built = built_[table].load(std::memory_order_acquire)) return *built;
        return Build(table);
    }

    // Every table's maps, as an object that promises them all from its creation needs.
    void BuildAll() const;

private:
    const ValueMaps& Build(std::size_t table) const;

    std::pmr::memory_resource* upstream_;
    mutable std::array<std::atomic<const ValueMaps*>, kTableCount> built_{};
};

// The module's maps, kept until it unloads.
const VocabularyMaps& SharedMaps();

}  // namespace tarnix::vocabulary
