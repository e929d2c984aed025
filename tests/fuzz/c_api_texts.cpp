// The C API's texts out, over any call of the vocabulary and frequency texts with any
// arguments and any buffer (of exactly its size, or none): the library never writes past the
// buffer, a buffer of size > 0 always ends with a NUL, OK gives the whole text, a buffer too
// small gives the text cut to size - 1 and the whole length, and every other failure the
// empty text and length 0. The whole texts are the logic's own.
#include <cstring>
#include <memory>
#include <vector>

#include "frequency/frequency_text.h"
#include "fuzz.h"
#include "vocabulary_maps.h"
#include "tarnix/tarnix.h"
#include "vocabulary/translation.h"

namespace tarnix {
namespace {

constexpr char kUntouched = '\x5A';

enum Call : uint8_t { kStringList, kText, kFrequencyText, kValueAt, kHeader, kTypeName, kCalls };

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnix;
    static tarnix_data* object = [] {
        tarnix_data* made = nullptr;
        tarnix_data_new(&made);
        return made;
    }();
    const vocabulary::VocabularyMaps* maps = &fuzz::VocabularyMaps();
    FUZZ_CHECK(object != nullptr);

    fuzz::Input input(data, size);
    const auto call = static_cast<Call>(input.Byte() % kCalls);
    const uint8_t sizing = input.Byte();
    const bool null_buffer = sizing == 0xFF;
    const std::size_t buffer_size = null_buffer ? input.Byte() % 4 : sizing % 80;
    const uint8_t pick = input.Byte();
    const int32_t value_type = pick < 0xF0 ? pick % 16 - 1 : input.Int32();
    const int32_t number = input.Int32();
    const int32_t places = input.Int32();

    // What the call should put out, when it succeeds.
    std::optional<std::string> whole;
    std::unique_ptr<char[]> owned(buffer_size ? new char[buffer_size] : nullptr);
    char* buffer = null_buffer ? nullptr : owned.get();
    if (buffer) std::memset(buffer, kUntouched, buffer_size);
    std::size_t length = 12345;
    tarnix_return result = TARNIX_OK;
    switch (call) {
        case kStringList: {
            std::vector<int16_t> codes;
            while (!input.empty()) codes.push_back(input.Int16());
            if (vocabulary::TableIndex(value_type) >= 0) whole = vocabulary::GetStringList(*maps, codes, value_type);
            result = tarnix_string_list(object, value_type, codes.empty() ? nullptr : codes.data(), codes.size(),
                                        buffer, buffer_size, &length);
            break;
        }
        case kText: {
            const auto text = vocabulary::TranslateValue(*maps, number, value_type);
            if (text && !text->empty()) whole = std::string(*text);
            result = tarnix_text(object, value_type, number, buffer, buffer_size, &length);
            break;
        }
        case kFrequencyText:
            whole = frequency::ConvertFrequencyToText(number, places, static_cast<unsigned char>(number >> 8));
            result =
                tarnix_frequency_text(number, places, static_cast<char>(number >> 8), buffer, buffer_size, &length);
            break;
        case kValueAt: {
            int32_t code = 0;
            result =
                tarnix_value_at(value_type, static_cast<uint32_t>(number) % 64, &code, buffer, buffer_size, &length);
            break;
        }
        case kHeader:
            result = tarnix_header(number % 64, buffer, buffer_size, &length);
            break;
        case kTypeName:
            result = tarnix_value_type_name(value_type, buffer, buffer_size, &length);
            break;
        case kCalls:
            break;
    }

    // No buffer with a size is refused, unless the call failed for another reason first.
    if (null_buffer && buffer_size > 0) {
        FUZZ_CHECK(result != TARNIX_OK && result != TARNIX_ERR_SIZE);
        FUZZ_CHECK(length == 0);
        return 0;
    }
    if (result == TARNIX_OK || result == TARNIX_ERR_SIZE) {
        if (whole) FUZZ_CHECK(length == whole->size());
        FUZZ_CHECK((result == TARNIX_OK) == (length < buffer_size || (length == 0 && buffer_size == 0)));
        if (buffer_size > 0) {
            const std::size_t kept = std::min(length, buffer_size - 1);
            FUZZ_CHECK(buffer[kept] == '\0');
            if (whole) FUZZ_CHECK(std::string(buffer, kept) == whole->substr(0, kept));
            for (std::size_t i = kept + 1; i < buffer_size; ++i) FUZZ_CHECK(buffer[i] == kUntouched);
        }
    } else {
        FUZZ_CHECK(!whole || call == kValueAt || call == kHeader || call == kTypeName);
        FUZZ_CHECK(length == 0);
        if (buffer_size > 0) FUZZ_CHECK(buffer[0] == '\0');
    }
    return 0;
}
