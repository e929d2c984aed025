/*
 * Folds A to Z byte by byte, whatever the locale; bytes outside that range must match exactly.
 */
#include "platform/posix/letter_case.h"

namespace tarnix::platform {

std::string FoldedLetters(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool SameLetters(std::string_view a, std::string_view b) { return FoldedLetters(a) == FoldedLetters(b); }

}  // namespace tarnix::platform
