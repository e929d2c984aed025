// The settings file's text form, over any text and any values. Any text either parses or is
// damaged at a line of it; what parses is written out again and reads back the same. Any set
// of values (names of any bytes, any type, any data) written out reads back unchanged, in
// its order, and writing is stable.
#include <algorithm>
#include <variant>

#include "fuzz.h"
#include "platform/posix/settings_file.h"

namespace tarnix {
namespace {

using platform::StoredValue;

bool Same(const std::vector<StoredValue>& a, const std::vector<StoredValue>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data) return false;
    return true;
}

void CheckReadsBack(const std::vector<StoredValue>& values) {
    const std::string text = platform::FormatSettingsFile(values);
    const auto parsed = platform::ParseSettingsFile(text);
    FUZZ_CHECK(std::holds_alternative<std::vector<StoredValue>>(parsed));
    const auto& read = std::get<std::vector<StoredValue>>(parsed);
    FUZZ_CHECK(Same(read, values));
    FUZZ_CHECK(platform::FormatSettingsFile(read) == text);
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnix;
    fuzz::Input input(data, size);
    if (input.Byte() & 1) {
        const std::string text = input.Rest();
        const auto parsed = platform::ParseSettingsFile(text);
        if (const auto* damage = std::get_if<platform::FileDamage>(&parsed)) {
            FUZZ_CHECK(!damage->what.empty());
            FUZZ_CHECK(damage->line >= 1 &&
                       damage->line <= std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
        } else {
            CheckReadsBack(std::get<std::vector<StoredValue>>(parsed));
        }
        return 0;
    }
    std::vector<StoredValue> values;
    while (!input.empty()) {
        StoredValue value;
        value.name = input.Bytes(input.Byte() & 15);
        const uint8_t kind = input.Byte();
        value.type = kind < 0xF0 ? kind % 8 : static_cast<uint32_t>(input.Int32());
        const std::string bytes = input.Bytes(input.Byte());
        value.data.assign(bytes.begin(), bytes.end());
        platform::PutValue(values, std::move(value));
    }
    CheckReadsBack(values);
    return 0;
}
