#include "frame/text_conversion.h"

namespace tarnix::frame {
namespace {

// Measures, converts, and keeps only what the second call wrote: a code page that wrote
// less than it measured leaves no stale units behind.
template <class Out, class In, class Convert>
Out Converted(In in, Convert convert) {
    if (in.empty()) return {};
    const std::size_t needed = convert(in, std::span<typename Out::value_type>());
    if (needed == 0) return {};
    Out out(needed, typename Out::value_type{});
    out.resize(convert(in, std::span<typename Out::value_type>(out.data(), out.size())));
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

}  // namespace tarnix::frame
