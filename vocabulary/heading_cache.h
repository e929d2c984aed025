// The grid's column headings, each loaded from the library's string table once and kept:
// the table does not change while the library is loaded, and hosts ask for the headings
// of every column of every grid they draw.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/resources.h"
#include "vocabulary/translation.h"

namespace tarnix::vocabulary {

// Text is the form the caller hands out (the automation boundary keeps wide text), made
// from the heading by Convert. Any thread may ask; a heading already kept is read without
// a lock. Two threads that load the same heading at once both load it, and one copy wins.
template <class Text, Text (*Convert)(const std::string&)>
class HeadingCache {
public:
    HeadingCache() = default;
    HeadingCache(const HeadingCache&) = delete;
    HeadingCache& operator=(const HeadingCache&) = delete;
    ~HeadingCache() {
        for (auto& slot : slots_) delete slot.load(std::memory_order_relaxed);
    }

    // Borrowed: the text lives as long as the cache. Columns without a heading give the
    // empty text and load nothing. Throws std::bad_alloc when memory runs out.
    const Text& Get(platform::Resources& resources, int32_t column) {
        if (HeaderResourceId(column) == 0) return none_;
        std::atomic<const Text*>& slot = slots_[static_cast<std::size_t>(column)];
        if (const Text* kept = slot.load(std::memory_order_acquire)) return *kept;
        const Text* loaded = new Text(Convert(GetHeader(resources, column)));
        const Text* expected = nullptr;
        if (slot.compare_exchange_strong(expected, loaded, std::memory_order_acq_rel)) return *loaded;
        delete loaded;
        return *expected;
    }

private:
    const Text none_ = Convert(std::string());
    std::array<std::atomic<const Text*>, kColumnCount + 1> slots_{};  // by column; 0 is never used
};

}  // namespace tarnix::vocabulary
