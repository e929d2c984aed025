// The user's regional settings, as far as the logic reads them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tarnix::platform {

class Locale {
public:
    virtual ~Locale() = default;
    // The user's decimal separator as the platform gives it (its first character is the
    // one used); empty when the platform cannot give one.
    virtual std::string DecimalSeparator() = 0;
    // The bytes of the character that 8-bit text starts with, as the user's code page reads
    // it: 2 for a lead byte and its trail byte in a double-byte code page, 1 for any other
    // byte (a lead byte without its trail byte too); 0 for empty text.
    virtual std::size_t CharacterLength(std::string_view text) = 0;
};

}  // namespace tarnix::platform
