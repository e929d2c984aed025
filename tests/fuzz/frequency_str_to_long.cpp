// FrequencyStrToLong over any text, against a model written step by step from the rules:
// the first 19 characters in capitals, cut at "K" and "M", split at the first "." or ",",
// the integer reader on both parts, the fraction as six digits of millionths, six or more
// digits without decimals as kilohertz, and no frequency beyond the signed 32-bit range.
#include <algorithm>
#include <cctype>
#include <climits>

#include "fakes/fake_locale.h"
#include "frequency/frequency_text.h"
#include "fuzz.h"

namespace tarnix {
namespace {

// White space, one sign, digits; in a width where no text of 19 characters overflows.
using Wide = __int128;
Wide ReadInteger(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string::npos) return 0;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    Wide value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) value = value * 10 + (text[i++] - '0');
    return negative ? -value : value;
}

int32_t Model(const std::string& input) {
    std::string text = input.substr(0, 19);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    const bool kilohertz_mark = text.find('K') != std::string::npos;
    text = text.substr(0, text.find('K'));
    text = text.substr(0, text.find('M'));
    std::size_t mark = text.find('.');
    if (mark == std::string::npos) mark = text.find(',');
    Wide whole = ReadInteger(text.substr(0, mark));
    Wide millionths = 0;
    if (mark != std::string::npos) {
        std::string fraction = text.substr(mark + 1);
        fraction.erase(fraction.find_last_not_of(' ') + 1);
        fraction = (fraction + "0000000").substr(0, 6);
        millionths = ReadInteger(fraction);
    }
    if (whole < 0 || millionths < 0) whole = millionths = 0;
    const bool kilohertz = kilohertz_mark || (millionths == 0 && whole > 99999);
    const Wide hertz = kilohertz ? whole * 1000 + millionths / 1000 : whole * 1000000 + millionths;
    return hertz > INT_MAX ? 0 : static_cast<int32_t>(hertz);
}

}  // namespace
}  // namespace tarnix

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t f = tarnix::frequency::FrequencyStrToLong(text);
    FUZZ_CHECK(f >= 0);
    FUZZ_CHECK(f == tarnix::Model(text));
    // Under Shift-JIS a trail byte is no letter or mark; 7-bit text reads the same in both.
    tarnix::fakes::FakeLocale shift_jis(".", tarnix::fakes::kShiftJis);
    const int32_t g = tarnix::frequency::FrequencyStrToLong(text, shift_jis);
    FUZZ_CHECK(g >= 0);
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        FUZZ_CHECK(g == f);
    return 0;
}
