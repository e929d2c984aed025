// The automation boundary's text conversion over any wide text (embedded zeros, unpaired
// surrogates) and any ANSI bytes, through a double-byte code page whose texts change length
// on the way: wide text is read only up to its first zero, both directions give what the
// code page makes of the text, and text the code page can represent comes back unchanged.
#include <algorithm>

#include "fakes/fake_code_page.h"
#include "frame/text_conversion.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tarnix::fakes::FakeCodePage;
    tarnix::fuzz::Input input(data, size);
    const std::string ansi = input.Bytes(input.Byte());
    std::u16string wide;
    while (!input.empty()) wide += static_cast<char16_t>(input.Int16());

    {
        FakeCodePage code_page;
        const std::u16string_view prefix = std::u16string_view(wide).substr(0, wide.find(u'\0'));
        const std::string converted = tarnix::frame::WideToAnsi(code_page, wide);
        FUZZ_CHECK(converted == FakeCodePage::Encode(prefix));
        for (const std::u16string& seen : code_page.wide_texts) FUZZ_CHECK(seen == prefix);
        if (std::all_of(prefix.begin(), prefix.end(), FakeCodePage::Representable))
            FUZZ_CHECK(tarnix::frame::AnsiToWide(code_page, converted) == prefix);
    }
    {
        FakeCodePage code_page;
        const std::u16string converted = tarnix::frame::AnsiToWide(code_page, ansi);
        FUZZ_CHECK(converted == FakeCodePage::Decode(ansi));
        if (converted.find(u'\uFFFD') == std::u16string::npos)
            FUZZ_CHECK(tarnix::frame::WideToAnsi(code_page, converted) == ansi.substr(0, ansi.find('\0')));
    }
    return 0;
}
