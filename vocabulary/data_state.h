// What a Data object keeps of its own: its decimal character and its Counter. The lookup
// maps are the module's (vocabulary_maps.h), shared by every object.
#pragma once
#include <cstdint>

namespace tarnix::vocabulary {

struct DataState {
    char decimal_separator = 0;  // 0 until fetched from the user's regional settings
    int16_t counter = 0;
};

}  // namespace tarnix::vocabulary
