// The automation boundary's text: UTF-16 as automation strings hold it, 8-bit ANSI text
// inside. Both directions measure first and then convert into a buffer of that size.
#pragma once
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace tarnix::frame {

// The ANSI text of wide text up to its first zero character; nothing after the zero is read.
// Text the code page cannot convert gives empty text.
std::string WideToAnsi(platform::CodePage& code_page, std::u16string_view wide);

// The wide text of all of the ANSI text, zero bytes included.
std::u16string AnsiToWide(platform::CodePage& code_page, std::string_view ansi);

}  // namespace tarnix::frame
