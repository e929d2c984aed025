// The About box's version split over any text: the title is everything before the first
// "|" and holds none; the version line is everything after it, later bars included; text
// without a bar is all title. Read as single-byte text and as Shift-JIS, whose trail bytes
// may be "|".
#include "dialogs/about_text.h"
#include "fakes/fake_locale.h"
#include "fuzz.h"
#include "platform/characters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const tarnix::fakes::LeadBytes& lead : {tarnix::fakes::LeadBytes{}, tarnix::fakes::kShiftJis}) {
        tarnix::fakes::FakeLocale locale(".", lead);
        const tarnix::dialogs::AboutLines lines = tarnix::dialogs::SplitVersionText(text, locale);
        FUZZ_CHECK(tarnix::platform::FindCharacter(locale, lines.title, '|') == std::string::npos);
        if (tarnix::platform::FindCharacter(locale, text, '|') == std::string::npos) {
            FUZZ_CHECK(lines.title == text && lines.version.empty());
        } else {
            FUZZ_CHECK(lines.title + "|" + lines.version == text);
        }
    }
    return 0;
}
