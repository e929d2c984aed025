// TranslateKey and TranslateValue over any text, code and value type, against a walk of
// the value tables themselves: the code of a text, or -1; the text of a code, empty when the
// table lacks it, and nothing for a value type without a table.
#include "fuzz.h"
#include "vocabulary_maps.h"
#include "vocabulary/translation.h"

namespace tarnix {
namespace {

using vocabulary::ValueRecord;

const ValueRecord* TableOf(int32_t value_type) {
    for (const vocabulary::ValueTable& table : vocabulary::kValueTables)
        if (table.value_type == value_type) return table.records;
    return nullptr;
}

int32_t ModelKey(int32_t value_type, const std::string& key) {
    if (const ValueRecord* r = TableOf(value_type))
        for (; r->code != vocabulary::kTerminator; ++r)
            if (key == r->text) return r->code;
    return -1;
}

std::optional<std::string> ModelValue(int32_t value_type, int32_t code) {
    const ValueRecord* r = TableOf(value_type);
    if (!r) return std::nullopt;
    for (; r->code != vocabulary::kTerminator; ++r)
        if (r->code == code) return std::string(r->text);
    return std::string();
}

// The value types with tables lie between 1 and 13: most inputs pick one of those.
int32_t ValueType(fuzz::Input& input) {
    const uint8_t pick = input.Byte();
    return pick < 0xF0 ? pick % 16 - 1 : input.Int32();
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tarnix::vocabulary::VocabularyMaps* maps = &tarnix::fuzz::VocabularyMaps();
    tarnix::fuzz::Input input(data, size);
    const int32_t value_type = tarnix::ValueType(input);
    const uint8_t small = input.Byte();
    const int32_t code = small < 0x80 ? small : input.Int32();
    const std::string key = input.Rest();

    FUZZ_CHECK(tarnix::vocabulary::TranslateKey(*maps, key, value_type) == tarnix::ModelKey(value_type, key));
    const std::optional<std::string_view> text = tarnix::vocabulary::TranslateValue(*maps, code, value_type);
    const std::optional<std::string> expected = tarnix::ModelValue(value_type, code);
    FUZZ_CHECK(text.has_value() == expected.has_value());
    FUZZ_CHECK(!text || *text == *expected);
    return 0;
}
