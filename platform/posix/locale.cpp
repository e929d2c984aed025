#include "platform/posix/locale.h"

#include <langinfo.h>
#include <locale.h>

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

Locale& SystemLocale() {
    static EnvironmentLocale locale;
    return locale;
}

}  // namespace tarnix::platform
