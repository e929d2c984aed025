// The user's regional settings natively: LC_NUMERIC of the environment (LC_ALL, LC_NUMERIC, LANG).
// A decimal separator of more than one byte is given as none.
#pragma once
#include "platform/locale.h"

namespace tarnix::platform {

class EnvironmentLocale final : public Locale {
public:
    std::string DecimalSeparator() override;
    // As mbrlen reads it under the environment's LC_CTYPE (a ja_JP.SJIS locale reads Shift-JIS).
    std::size_t CharacterLength(std::string_view text) override;
};

Locale& SystemLocale();

}  // namespace tarnix::platform
