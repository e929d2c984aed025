// The About box's version split over any text: the title is everything before the first
// "|" and holds none; the version line is everything after it, later bars included; text
// without a bar is all title.
#include "dialogs/about_text.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const tarnix::dialogs::AboutLines lines = tarnix::dialogs::SplitVersionText(text);
    FUZZ_CHECK(lines.title.find('|') == std::string::npos);
    if (text.find('|') == std::string::npos) {
        FUZZ_CHECK(lines.title == text && lines.version.empty());
    } else {
        FUZZ_CHECK(lines.title + "|" + lines.version == text);
    }
    return 0;
}
