#include "frame/win32/bstr.h"

#include <new>

#include "frame/text_conversion.h"
#include "platform/win32/code_page.h"

namespace tarnix::frame {

// OLECHAR and char16_t are both the UTF-16 code unit of this platform.
static_assert(sizeof(OLECHAR) == sizeof(char16_t));

std::string ToAnsi(BSTR text) {
    if (!text) return {};
    return WideToAnsi(platform::SystemCodePage(),
                      std::u16string_view(reinterpret_cast<const char16_t*>(text), SysStringLen(text)));
}

BSTR ToBstr(const std::string& text) {
    const std::u16string wide = AnsiToWide(platform::SystemCodePage(), text);
    BSTR out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
    if (!out) throw std::bad_alloc();
    return out;
}

}  // namespace tarnix::frame
