#include "platform/posix/locale.h"

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

namespace tarnix::platform {

// The environment's locale is asked for itself, without setlocale: the library must not
// change the locale of the program that loads it.
std::string EnvironmentLocale::DecimalSeparator() {
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return {};
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    std::string separator = radix ? radix : "";
    freelocale(user);
    // Half of a character of several bytes ("٫", U+066B, of ps_AF.UTF-8) is no character:
    // such a separator is none, and the text takes ".".
    return separator.size() == 1 ? separator : std::string();
}

std::size_t EnvironmentLocale::CharacterLength(std::string_view text) {
    if (text.empty()) return 0;
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return 1;
    // Only this thread reads under the user's locale, and only for this one call.
    const locale_t previous = uselocale(user);
    mbstate_t state{};
    const std::size_t length = mbrlen(text.data(), text.size(), &state);
    uselocale(previous);
    freelocale(user);
    // An invalid or cut character (-1, -2) and a zero byte (0) are one byte each.
    return length == 0 || length > text.size() ? 1 : length;
}

Locale& SystemLocale() {
    static EnvironmentLocale locale;
    return locale;
}

}  // namespace tarnix::platform
