#include "frame/text_conversion.h"

#include <algorithm>

namespace tarnix::frame {
namespace {

// 7-bit text is the same in every ANSI code page and in UTF-16: the units before the first
// other one are copied across, and only the rest goes through the code page.
template <class Unit>
std::size_t Plain(std::basic_string_view<Unit> text) {
    const auto other = std::find_if(text.begin(), text.end(), [](Unit unit) { return (unit & ~Unit(0x7F)) != 0; });
    return static_cast<std::size_t>(other - text.begin());
}

// Measures, converts, and keeps only what the second call wrote: a code page that wrote
// less than it measured leaves no stale units behind. Text it cannot convert gives empty text.
template <class Out, class In, class Convert>
Out Converted(In in, Convert convert) {
    using Unit = typename Out::value_type;
    const std::size_t plain = Plain(in);
    if (plain == in.size()) return Out(in.begin(), in.end());
    const In rest = in.substr(plain);
    const std::size_t needed = convert(rest, std::span<Unit>());
    if (needed == 0) return {};
    Out out(plain + needed, Unit{});
    std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(plain), out.begin());
    const std::size_t written = convert(rest, std::span<Unit>(out.data() + plain, needed));
    if (written == 0) return {};
    out.resize(plain + written);
    return out;
}

}  // namespace

std::string WideToAnsi(platform::CodePage& code_page, std::u16string_view wide) {
    wide = wide.substr(0, wide.find(u'\0'));
    return Converted<std::string>(
        wide, [&](std::u16string_view in, std::span<char> out) { return code_page.ToAnsi(in, out); });
}

std::u16string AnsiToWide(platform::CodePage& code_page, std::string_view ansi) {
    return Converted<std::u16string>(
        ansi, [&](std::string_view in, std::span<char16_t> out) { return code_page.ToWide(in, out); });
}

std::size_t WideLength(platform::CodePage& code_page, std::string_view ansi) {
    const std::size_t plain = Plain(ansi);
    if (plain == ansi.size()) return plain;
    const std::size_t rest = code_page.ToWide(ansi.substr(plain), std::span<char16_t>());
    return rest == 0 ? 0 : plain + rest;
}

std::size_t AnsiToWide(platform::CodePage& code_page, std::string_view ansi, std::span<char16_t> out) {
    const std::size_t plain = Plain(ansi);
    if (plain > out.size() || (plain < ansi.size() && plain == out.size())) return 0;  // it does not fit
    std::copy(ansi.begin(), ansi.begin() + static_cast<std::ptrdiff_t>(plain), out.begin());
    if (plain == ansi.size()) return plain;
    const std::size_t rest = code_page.ToWide(ansi.substr(plain), out.subspan(plain));
    return rest == 0 ? 0 : plain + rest;
}

}  // namespace tarnix::frame
