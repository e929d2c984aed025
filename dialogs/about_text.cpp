/*
 * Cuts a text at its first bar: "a|b|c" gives "a" and "b|c".
 */
#include "dialogs/about_text.h"

namespace tarnix::dialogs {

AboutLines SplitVersionText(const std::string& text) {
    const auto bar = text.find('|');
    if (bar == std::string::npos) return {text, {}};
    return {text.substr(0, bar), text.substr(bar + 1)};
}

}  // namespace tarnix::dialogs
