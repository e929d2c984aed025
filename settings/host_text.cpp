#include "settings/host_text.h"

#include <algorithm>
#include <vector>

namespace tarnix::settings {

bool CodePageHolds(platform::CodePage& code_page, std::u16string_view wide, std::string* ansi) {
    if (std::all_of(wide.begin(), wide.end(), [](char16_t unit) { return unit < 0x80; })) {
        if (ansi) *ansi = std::string(wide.begin(), wide.end());
        return true;
    }
    std::string bytes(code_page.ToAnsi(wide, {}), '\0');
    bytes.resize(code_page.ToAnsi(wide, bytes));
    std::u16string back(code_page.ToWide(bytes, {}), u'\0');
    back.resize(code_page.ToWide(bytes, back));
    const bool holds = !bytes.empty() && back == wide;
    if (ansi) *ansi = std::move(bytes);
    return holds;
}

}  // namespace tarnix::settings
