// GetStringList over any array of codes and any value type, against the separator rule:
// each code taken as an unsigned 16-bit number, its text or nothing, and a TAB before an
// element only when the text built so far is not empty.
#include <vector>

#include "fuzz.h"
#include "vocabulary_maps.h"
#include "vocabulary/translation.h"

namespace tarnix {
namespace {

std::string ModelText(int32_t value_type, uint16_t code) {
    for (const vocabulary::ValueTable& table : vocabulary::kValueTables) {
        if (table.value_type != value_type) continue;
        for (const vocabulary::ValueRecord* r = table.records; r->code != vocabulary::kTerminator; ++r)
            if (r->code == code) return r->text;
    }
    return {};
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tarnix::vocabulary::VocabularyMaps* maps = &tarnix::fuzz::VocabularyMaps();
    tarnix::fuzz::Input input(data, size);
    const uint8_t pick = input.Byte();
    const int32_t value_type = pick < 0xF0 ? pick % 16 - 1 : input.Int32();
    // The array lives on the heap at its exact size, so a read past it is caught.
    std::vector<int16_t> codes;
    while (!input.empty()) codes.push_back(input.Int16());
    std::string expected;
    for (int16_t code : codes) {
        if (!expected.empty()) expected += '\t';
        expected += tarnix::ModelText(value_type, static_cast<uint16_t>(code));
    }
    FUZZ_CHECK(tarnix::vocabulary::GetStringList(*maps, codes, value_type) == expected);
    return 0;
}
