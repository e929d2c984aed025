// Letter case of names natively: radio names, key names and value names ignore the case of
// every letter that has one, by Unicode simple case folding, as registry names do on Windows.
// Texts are in the encoding of the environment's locale (LC_CTYPE; UTF-8 in the C locale).
#pragma once
#include <string>
#include <string_view>

namespace tarnix::platform {

// The simple case folding of one code point (the Unicode C and S mappings: not the Turkic
// ones, so that "I" folds to "i" in every locale, and "İ" and "ı" stay themselves).
char32_t SimpleCaseFold(char32_t code);

// The folded form of UTF-8 text, itself UTF-8. Text that is not UTF-8 keeps its bytes as
// they are: no letter of it folds, so that no two such texts become one.
std::string FoldedUtf8(std::string_view text);

// The key by which two names are the same name: text in the locale's encoding, folded. In a
// locale that is not UTF-8 the key is UTF-8 too, and text that is not valid in the locale's
// encoding keeps its bytes (after a 0xFF, which no UTF-8 key holds).
std::string FoldedLetters(std::string_view text);

// FoldedLetters(a) == FoldedLetters(b).
bool SameLetters(std::string_view a, std::string_view b);

// Whether `stored` is `wanted` as earlier Python programs spelled it, in latin-1, letter case
// ignored: in a UTF-8 locale, `wanted` UTF-8 beyond ASCII and `stored` not UTF-8 but latin-1
// text (no byte 0x80-0x9F, latin-1's control characters, which no name holds).
bool LatinOneSpelling(std::string_view stored, std::string_view wanted);

// Whether text is valid UTF-8 (every code point in its shortest form, no surrogates).
bool IsUtf8(std::string_view text);

}  // namespace tarnix::platform
