// The locale interface on the user's regional settings.
#pragma once
#include "platform/locale.h"

namespace tarnix::platform {

class Win32Locale final : public Locale {
public:
    std::string DecimalSeparator() override;
    std::size_t CharacterLength(std::string_view text) override;
};

Locale& SystemLocale();

}  // namespace tarnix::platform
