// The lookup maps every vocabulary target reads: the module's own, built by the first run.
#pragma once
#include "vocabulary/vocabulary_maps.h"

namespace tarnix::fuzz {

inline const vocabulary::VocabularyMaps& VocabularyMaps() { return vocabulary::SharedMaps(); }

}  // namespace tarnix::fuzz
