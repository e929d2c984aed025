// Letter case of names: key names, value names and radio names compare without it, as on
// Windows, and all of them fold the same way.
#pragma once
#include <string>
#include <string_view>

namespace tarnix::platform {

// The name with its letters folded to one case: the key of a name in a table of names.
std::string FoldedLetters(std::string_view name);

// FoldedLetters(a) == FoldedLetters(b).
bool SameLetters(std::string_view a, std::string_view b);

}  // namespace tarnix::platform
