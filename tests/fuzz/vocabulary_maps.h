// The lookup maps of one Data object, built once for all the runs of a vocabulary target.
#pragma once
#include "vocabulary/translation.h"

namespace tarnix::fuzz {

inline vocabulary::DataState& VocabularyMaps() {
    static vocabulary::DataState* state = [] {
        auto* built = new vocabulary::DataState;  // kept to the end: the targets never exit
        vocabulary::BuildMaps(*built);
        return built;
    }();
    return *state;
}

}  // namespace tarnix::fuzz
