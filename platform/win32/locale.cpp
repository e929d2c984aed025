/*
 * Reads the user's decimal separator from the system, giving an empty string when the call fails.
 */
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

Locale& SystemLocale() {
    static Win32Locale locale;
    return locale;
}

}  // namespace tarnix::platform
