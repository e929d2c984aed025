// What a Data object keeps: its lookup maps, its decimal character and its Counter.
#pragma once
#include <cstdint>

namespace tarnix::vocabulary {

struct DataState {
    char decimal_separator = 0;  // 0 until fetched from the user's regional settings
    int16_t counter = 0;
};

}  // namespace tarnix::vocabulary
