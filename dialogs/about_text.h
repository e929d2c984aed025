// The About box's texts as the host hands them over.
#pragma once
#include <string>

#include "platform/locale.h"

namespace tarnix::dialogs {

struct AboutLines {
    std::string title;    // the first line (control 205)
    std::string version;  // the second line (control 207)
};

// The host's version text is "title|version". Only the first "|" separates, so later ones
// stay in the version line. Text without any "|" is all title, with an empty version line.
// The bar is a character of the locale's code page, never the trail byte of a double-byte one.
AboutLines SplitVersionText(const std::string& text, platform::Locale& locale);

}  // namespace tarnix::dialogs
