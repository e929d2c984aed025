// The user's regional settings, as far as the logic reads them.
#pragma once
#include <string>

namespace tarnix::platform {

class Locale {
public:
    virtual ~Locale() = default;
    // The user's decimal separator as the platform gives it (its first character is the
    // one used); empty when the platform cannot give one.
    virtual std::string DecimalSeparator() = 0;
};

}  // namespace tarnix::platform
