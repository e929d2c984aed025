#include "platform/win32/locale.h"

#include <windows.h>

namespace tarnix::platform {

std::string Win32Locale::DecimalSeparator() {
    char separator[4] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator) == 0) return {};
    // Keeps the buffer terminated before it becomes a string.
    separator[sizeof separator - 1] = 0;
    return separator;
}

std::size_t Win32Locale::CharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    // The ANSI code page is the one the automation boundary converts every text with.
    const bool pair = text.size() >= 2 && text[1] != 0 && IsDBCSLeadByteEx(GetACP(), static_cast<BYTE>(text[0]));
    return pair ? 2 : 1;
}

Locale& SystemLocale() {
    static Win32Locale locale;
    return locale;
}

}  // namespace tarnix::platform
