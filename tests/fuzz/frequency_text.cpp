// ConvertFrequencyToText and ConvertOffsetFrequencyToText over any number, places and
// decimal character, against texts built digit by digit: whole megahertz, the decimal
// character, the remainder zero-filled to the places (places outside 1 to 6 as 4), one minus
// sign before a negative magnitude, and the text ending at a zero decimal character.
// What the library writes, its own reader reads back.
#include <cstdlib>

#include "frequency/frequency_text.h"
#include "fuzz.h"

namespace tarnix {
namespace {

int64_t Magnitude(int32_t value) { return value < 0 ? -int64_t{value} : value; }

std::string ZeroFilled(int64_t value, std::size_t digits) {
    std::string text = std::to_string(value);
    return text.size() < digits ? std::string(digits - text.size(), '0') + text : text;
}

std::string Megahertz(int64_t magnitude, int32_t places, char decimal, const std::string& unit) {
    const int32_t shown = places >= 1 && places <= 6 ? places : 4;
    int64_t divisor = 1;
    for (int i = shown; i < 6; ++i) divisor *= 10;
    const std::string whole = std::to_string(magnitude / 1000000);
    if (decimal == 0) return whole;
    return whole + decimal + ZeroFilled(magnitude % 1000000 / divisor, shown) + unit;
}

std::string FrequencyModel(int32_t f, int32_t places, char decimal) {
    const std::string text = Megahertz(Magnitude(f), places, decimal, "");
    return f < 0 ? "-" + text : text;
}

std::string OffsetModel(int32_t of, int32_t places, char decimal) {
    const int64_t magnitude = Magnitude(of);
    const std::string text =
        magnitude < 1000000 ? ZeroFilled(magnitude / 1000, 3) + " kHz" : Megahertz(magnitude, places, decimal, " MHz");
    return of < 0 ? "-" + text : text;
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnix::frequency;
    tarnix::fuzz::Input input(data, size);
    const int32_t value = input.Int32();
    const int32_t places = input.Int32();
    const int32_t decimal = input.Int32();
    const char character = static_cast<char>(decimal & 0xFF);

    const std::string text = ConvertFrequencyToText(value, places, decimal);
    FUZZ_CHECK(text == tarnix::FrequencyModel(value, places, character));
    const std::string offset = ConvertOffsetFrequencyToText(value, places, character);
    FUZZ_CHECK(offset == tarnix::OffsetModel(value, places, character));

    // The object's decimal character, fetched only while it is still 0.
    int fetched = 0;
    const char fetch_gives = static_cast<char>(input.Byte());
    const std::string with_object = ConvertOffsetFrequencyToText(value, places, character, [&] {
        ++fetched;
        return fetch_gives;
    });
    FUZZ_CHECK(fetched == (character == 0 ? 1 : 0));
    FUZZ_CHECK(with_object == tarnix::OffsetModel(value, places, character ? character : fetch_gives));

    // Read back: fewer places truncate toward zero.
    if (value >= 0 && places >= 1 && places <= 6 && (character == '.' || character == ',')) {
        const int32_t step = PlacesDivisor(places);
        FUZZ_CHECK(FrequencyStrToLong(text) == value / step * step);
        FUZZ_CHECK(FrequencyStrToLong(offset) == (value < 1000000 ? value / 1000 * 1000 : value / step * step));
    }
    return 0;
}
