// IsFrequencyInList over any list and frequency, against the items between the TABs: an
// empty list is one empty item, a TAB at the end adds one, and only the first 11 characters
// of an item are read. The frequency is either any number or what one of the items reads as.
#include <algorithm>
#include <vector>

#include "frequency/frequency_text.h"
#include "fuzz.h"

namespace {

std::vector<std::string> Items(const std::string& list) {
    std::vector<std::string> items(1);
    for (char c : list) {
        if (c == '\t')
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tarnix::frequency::FrequencyStrToLong;
    using tarnix::frequency::IsFrequencyInList;
    tarnix::fuzz::Input input(data, size);
    const uint8_t choice = input.Byte();
    int32_t f = input.Int32();
    const std::string list = input.Rest();

    std::vector<int32_t> values;
    for (const std::string& item : Items(list)) values.push_back(FrequencyStrToLong(item.substr(0, 11)));
    if (choice & 1) f = values[choice / 2 % values.size()];
    const auto first = std::find(values.begin(), values.end(), f);
    const int32_t expected = first == values.end() ? -1 : static_cast<int32_t>(first - values.begin());

    std::size_t longest = 0;
    const int32_t found = IsFrequencyInList(list, f, [&](std::string_view item) {
        longest = std::max(longest, item.size());
        return FrequencyStrToLong(item);
    });
    FUZZ_CHECK(found == expected);
    FUZZ_CHECK(longest <= tarnix::frequency::kListItemLength);
    FUZZ_CHECK(IsFrequencyInList(list, f) == expected);
    return 0;
}
