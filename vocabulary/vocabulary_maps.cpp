#include "vocabulary/vocabulary_maps.h"

#include <memory>

namespace tarnix::vocabulary {

ValueMaps::ValueMaps(const ValueRecord* records, std::pmr::memory_resource* upstream)
    : arena(ArenaBytes(CountRecords(records)), upstream), text_to_code(&arena), code_to_text(&arena) {
    const std::size_t rows = CountRecords(records);
    text_to_code.rehash(rows);
    for (std::size_t r = 0; r < rows; ++r) text_to_code[records[r].text] = records[r].code;
    // The inverse comes from the text map, so both always hold the same pairs.
    code_to_text.rehash(rows);
    for (const auto& [text, code] : text_to_code) code_to_text[code] = text;
    for (const auto& [code, text] : code_to_text)
        if (code >= 0 && code < kDirectCodes) by_code[static_cast<std::size_t>(code)] = &text;
}

VocabularyMaps::~VocabularyMaps() {
    for (auto& built : built_) delete built.load(std::memory_order_acquire);
}

void VocabularyMaps::BuildAll() const {
    for (std::size_t t = 0; t < kTableCount; ++t) (*this)[t];
}

// Two threads that ask for a new table at once may both build it: the first to finish
// publishes its maps, and the other's go again. No lock, so that a lookup never waits.
const ValueMaps& VocabularyMaps::Build(std::size_t table) const {
    auto maps = std::make_unique<const ValueMaps>(kValueTables[table].records, upstream_);
    const ValueMaps* published = nullptr;
    if (built_[table].compare_exchange_strong(published, maps.get(), std::memory_order_acq_rel,
                                              std::memory_order_acquire))
        return *maps.release();
    return *published;
}

const VocabularyMaps& SharedMaps() {
    static const VocabularyMaps maps;
    return maps;
}

}  // namespace tarnix::vocabulary
