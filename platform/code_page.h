// The system's ANSI code page, through which the automation boundary turns its UTF-16
// strings into the 8-bit text of the logic and back.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace tarnix::platform {

class CodePage {
public:
    virtual ~CodePage() = default;
    // As WideCharToMultiByte / MultiByteToWideChar: with an empty `out`, the units the
    // converted text takes; otherwise the units written into `out`, never more than
    // out.size(). 0 when the text cannot be converted or does not fit.
    virtual std::size_t ToAnsi(std::u16string_view wide, std::span<char> out) = 0;
    virtual std::size_t ToWide(std::string_view ansi, std::span<char16_t> out) = 0;
};

}  // namespace tarnix::platform
