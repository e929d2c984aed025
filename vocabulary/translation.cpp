/*
 * Looks up texts and codes in maps the caller passes in, and column headings in the string
 * resources. The three map functions first turn the value type into a table position with
 * TableIndex and give up when it is negative, before that position is used as an index. GetHeader
 * relies on HeaderResourceId in the same way, with 0 as the sign for no heading.
 */
#include "vocabulary/translation.h"

#include <iterator>

namespace tarnix::vocabulary {

int32_t TranslateKey(const VocabularyMaps& maps, std::string_view key, int32_t value_type) {
    const int table = TableIndex(value_type);
    // Keys of up to 99 bytes are looked up; one of 100 gives -1 without a search.
    if (table < 0 || key.size() > kMaxKeyLength) return -1;
    const TextToCode& map = maps[table].text_to_code;
    auto found = map.find(key);
    return found == map.end() ? -1 : found->second;
}

std::optional<std::string_view> TranslateValue(const VocabularyMaps& maps, int32_t code, int32_t value_type) {
    const int table = TableIndex(value_type);
    if (table < 0) return std::nullopt;
    const std::pmr::string* text = maps[table].TextOf(code);
    return text ? std::string_view(*text) : std::string_view();
}

std::string GetStringList(const VocabularyMaps& maps, std::span<const int16_t> codes, int32_t value_type) {
    std::string list;
    const int table = TableIndex(value_type);
    if (table < 0) return list;  // every element's text is empty, so no TAB is ever written
    const ValueMaps& map = maps[table];
    for (int16_t element : codes) {
        // Empty texts at the front leave no trace, later ones do: the texts "", "Low", "", "High"
        // give "Low", two TABs, "High".
        if (!list.empty()) list += '\t';
        // The cast keeps codes from turning negative: -1 is looked up as 65535.
        if (const std::pmr::string* text = map.TextOf(static_cast<uint16_t>(element))) list += *text;
    }
    return list;
}

unsigned HeaderResourceId(int32_t column) {
    // Columns 25, 26 and 54-56 have resources beyond those of the bank columns (125-151).
    static constexpr uint16_t kHeadings[] = {
        101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114,  // 1-14
        115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 152, 153,            // 15-26
        125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136,            // 27-38: Bank 1-12
        137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148,            // 39-50: Bank 13-24
        149, 150, 151, 160, 161, 162,                                          // 51-56
    };
    static_assert(std::size(kHeadings) == kColumnCount, "one heading resource per column");
    if (column < 1 || column > kColumnCount) return 0;
    // Columns count from 1 and the array from 0: column 25 reads entry 24, which is 152, and
    // column 27 reads entry 26, which is 125.
    return kHeadings[column - 1];
}

std::string GetHeader(platform::Resources& resources, int32_t column) {
    const unsigned id = HeaderResourceId(column);
    if (id == 0) return {};
    // A string that cannot be loaded becomes an empty heading, the same answer as for a column out
    // of range.
    return resources.LoadString(id).value_or(std::string());
}

}  // namespace tarnix::vocabulary
