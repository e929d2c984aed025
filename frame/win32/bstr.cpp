#include "frame/win32/bstr.h"

#include "frame/text_conversion.h"
#include "platform/place.h"
#include "platform/win32/code_page.h"

namespace tarnix::frame {

// OLECHAR and char16_t are both the UTF-16 code unit of this platform.
static_assert(sizeof(OLECHAR) == sizeof(char16_t));

std::string ToAnsi(BSTR text) {
    if (!text) return {};
    return WideToAnsi(platform::SystemCodePage(),
                      std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text)));
}

settings::HostText ToHostText(BSTR text) {
    std::u16string_view wide;
    if (text) wide = std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
    wide = wide.substr(0, wide.find(u'\0'));
    std::string ansi = ToAnsi(text);
    const bool outside = !settings::CodePageHolds(platform::SystemCodePage(), wide);
    return settings::HostText(std::move(ansi), std::u16string(wide), outside);
}

namespace {

BSTR Allocated(const OLECHAR* text, std::size_t length) {
    BSTR out = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!out) throw platform::OutOfMemory();
    return out;
}

}  // namespace

BSTR ToBstr(std::string_view text) {
    platform::CodePage& code_page = platform::SystemCodePage();
    const std::size_t length = WideLength(code_page, text);
    BSTR out = Allocated(nullptr, length);
    const std::size_t written =
        AnsiToWide(code_page, text, std::span<char16_t>(reinterpret_cast<char16_t*>(out), length));
    if (written == length) return out;
    // The code page wrote less than it measured: a string of exactly what it wrote.
    BSTR exact = SysAllocStringLen(out, static_cast<UINT>(written));
    SysFreeString(out);
    if (!exact) throw platform::OutOfMemory();
    return exact;
}

BSTR HostTextBstr(const settings::HostText& text) {
    if (!text.outside) return ToBstr(text.ansi);
    return Allocated(reinterpret_cast<const OLECHAR*>(text.wide.data()), text.wide.size());
}

}  // namespace tarnix::frame
