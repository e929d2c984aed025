// The user's regional settings natively: LC_NUMERIC of the environment (LC_ALL, LC_NUMERIC, LANG).
#pragma once
#include "platform/locale.h"

namespace tarnix::platform {

class EnvironmentLocale final : public Locale {
public:
    std::string DecimalSeparator() override;
};

Locale& SystemLocale();

}  // namespace tarnix::platform
