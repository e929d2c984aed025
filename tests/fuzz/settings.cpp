// The settings store over any sequence of calls with any radio and setting names, texts,
// numbers, defaults and binary sizes, on the in-memory registry, against a model of what
// each value holds: strings read back up to their first zero and only when they fit the
// 255-byte buffer, numbers from values of at most four bytes, blocks only into a buffer that
// holds them all. The caller's buffer is exactly the size it says, and no key stays open.
#include <algorithm>
#include <map>
#include <vector>

#include "fakes/fake_registry.h"
#include "fuzz.h"
#include "settings/reg_data.h"

namespace tarnix {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kUntouched = 0xA5;

class Model {
public:
    const Bytes* Find(const std::string& radio, const std::string& setting) const {
        auto found = values_.find(Name(radio, setting));
        return found == values_.end() ? nullptr : &found->second;
    }
    void Put(const std::string& radio, const std::string& setting, Bytes bytes) {
        values_[Name(radio, setting)] = std::move(bytes);
    }

private:
    // Key paths are case-insensitive, value names are not (as in the in-memory registry).
    static std::string Name(const std::string& radio, const std::string& setting) {
        std::string path = settings::SettingsKeyPath(settings::kRoot, radio);
        std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
        return path + '\0' + setting;
    }
    std::map<std::string, Bytes> values_;
};

void Step(fuzz::Input& input, settings::RegData& store, Model& model) {
    const uint8_t op = input.Byte();
    const std::string radio = input.Bytes(input.Byte() & 7);
    const std::string setting = input.Bytes(input.Byte() & 7);
    const Bytes* stored = model.Find(radio, setting);
    switch (op % 6) {
        case 0: {
            const uint8_t has_default = input.Byte();
            const std::optional<std::string> fallback =
                has_default & 1 ? std::optional<std::string>(input.Bytes(has_default >> 1)) : std::nullopt;
            std::optional<std::string> expected = fallback;
            if (stored && stored->size() <= settings::RegData::kStringBufferSize)
                expected = std::string(stored->begin(), std::find(stored->begin(), stored->end(), 0));
            FUZZ_CHECK(store.GetString(radio, setting, fallback) == expected);
            break;
        }
        case 1: {
            const std::string value = input.Bytes(static_cast<uint16_t>(input.Int16()) % 512);
            FUZZ_CHECK(store.SetString(radio, setting, value));
            model.Put(radio, setting, Bytes(value.begin(), value.end()));
            break;
        }
        case 2: {
            const uint32_t fallback = static_cast<uint32_t>(input.Int32());
            uint32_t expected = fallback;
            if (stored && stored->size() <= 4) {
                expected = 0;
                for (std::size_t i = 0; i < stored->size(); ++i) expected |= uint32_t{(*stored)[i]} << (8 * i);
            }
            FUZZ_CHECK(store.GetDWord(radio, setting, fallback) == expected);
            break;
        }
        case 3: {
            const uint32_t value = static_cast<uint32_t>(input.Int32());
            FUZZ_CHECK(store.SetDWord(radio, setting, value));
            model.Put(radio, setting,
                      {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
            break;
        }
        case 4: {
            const int16_t size = input.Int16();
            Bytes buffer(size > 0 ? size : 0, kUntouched);
            const int16_t read = store.GetBinary(radio, setting, buffer.empty() ? nullptr : buffer.data(), size);
            Bytes expected(buffer.size(), kUntouched);
            const bool fits = stored && size > 0 && stored->size() <= static_cast<std::size_t>(size);
            if (fits)
                std::copy(stored->begin(), stored->end(), expected.begin());
            else if (!expected.empty())
                expected[0] = 0;
            FUZZ_CHECK(read == (fits ? 1 : 0));
            FUZZ_CHECK(buffer == expected);
            break;
        }
        case 5: {
            const int16_t size = input.Int16();
            std::string bytes = input.Bytes(size > 0 ? size : 0);
            bytes.resize(size > 0 ? size : 0, '\x5A');
            const Bytes block(bytes.begin(), bytes.end());
            const int16_t written = store.SetBinary(radio, setting, block.empty() ? nullptr : block.data(), size);
            FUZZ_CHECK(written == (size > 0 ? 1 : 0));
            if (size > 0) model.Put(radio, setting, block);
            break;
        }
    }
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tarnix::fuzz::Input input(data, size);
    tarnix::fakes::FakeRegistry registry;
    {
        tarnix::settings::RegData store(registry);
        tarnix::Model model;
        while (!input.empty()) {
            tarnix::Step(input, store, model);
            FUZZ_CHECK(registry.open_handles() <= static_cast<int>(tarnix::settings::RegData::kKeptKeys));
        }
    }
    FUZZ_CHECK(registry.open_handles() == 0);
    return 0;
}
