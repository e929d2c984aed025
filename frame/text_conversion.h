// The automation boundary's text: UTF-16 as automation strings hold it, 8-bit ANSI text
// inside. 7-bit text is copied across as it is, the same in every code page; the rest goes
// through the code page, measured first and then converted into a buffer of that size.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace tarnix::frame {

// The ANSI text of wide text up to its first zero character; nothing after the zero is read.
// Text the code page cannot convert gives empty text.
std::string WideToAnsi(platform::CodePage& code_page, std::u16string_view wide);

// The wide text of all of the ANSI text, zero bytes included.
std::u16string AnsiToWide(platform::CodePage& code_page, std::string_view ansi);

// The same into a caller's buffer: WideLength gives the units it takes (0 when the code page
// cannot convert it), AnsiToWide the units it wrote (0 when it could not convert or out is too short).
std::size_t WideLength(platform::CodePage& code_page, std::string_view ansi);
std::size_t AnsiToWide(platform::CodePage& code_page, std::string_view ansi, std::span<char16_t> out);

}  // namespace tarnix::frame
