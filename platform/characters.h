// Tests of characters in 8-bit text, which in a double-byte code page (932, 936, 949, 950)
// are not tests of bytes: the trail byte of a double-byte character may be any of "K", "k",
// "|" or "\" (in Shift-JIS "ガ" is 0x83 0x4B and "ポ" is 0x83 0x7C).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/locale.h"

namespace tarnix::platform {

// The position of the first character c (a single byte) of the text, or npos; the bytes of
// characters of more than one byte are passed over.
std::size_t FindCharacter(Locale& locale, std::string_view text, char c);

// Every byte of a character of more than one byte becomes `mask`, so that byte tests that
// follow (letters, digits, marks) see single-byte characters only.
void MaskMultibyteCharacters(Locale& locale, std::string& text, char mask);

}  // namespace tarnix::platform
