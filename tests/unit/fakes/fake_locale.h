// Regional settings for the native tests: the decimal separator the platform would give.
#pragma once
#include "platform/locale.h"

namespace tarnix::fakes {

class FakeLocale final : public platform::Locale {
public:
    explicit FakeLocale(std::string separator = ".") : separator(std::move(separator)) {}
    std::string DecimalSeparator() override {
        ++asked;
        return separator;
    }

    std::string separator;  // empty: the platform gives none
    int asked = 0;
};

}  // namespace tarnix::fakes
