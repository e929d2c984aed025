#include "dialogs/about_text.h"

#include "platform/characters.h"

namespace tarnix::dialogs {

AboutLines SplitVersionText(const std::string& text, platform::Locale& locale) {
    const auto bar = platform::FindCharacter(locale, text, '|');
    if (bar == std::string::npos) return {text, {}};
    return {text.substr(0, bar), text.substr(bar + 1)};
}

}  // namespace tarnix::dialogs
