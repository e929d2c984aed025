// The automation boundary's text conversion over any wide text (embedded zeros, unpaired
// surrogates) and any ANSI bytes, through a double-byte code page whose texts change length
// on the way: wide text is read only up to its first zero, 7-bit text never reaches the code
// page, both directions (and the conversion into a measured buffer) give what the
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
        // 7-bit text is copied across: the code page sees only what follows its first other unit.
        const std::size_t plain = static_cast<std::size_t>(
            std::find_if(prefix.begin(), prefix.end(), [](char16_t unit) { return unit >= 0x80; }) - prefix.begin());
        FUZZ_CHECK(code_page.wide_texts.empty() == (plain == prefix.size()));
        for (const std::u16string& seen : code_page.wide_texts) FUZZ_CHECK(seen == prefix.substr(plain));
        if (std::all_of(prefix.begin(), prefix.end(), FakeCodePage::Representable))
            FUZZ_CHECK(tarnix::frame::AnsiToWide(code_page, converted) == prefix);
    }
    {
        FakeCodePage code_page;
        const std::u16string converted = tarnix::frame::AnsiToWide(code_page, ansi);
        FUZZ_CHECK(converted == FakeCodePage::Decode(ansi));
        // Into a buffer of the measured size, as a BSTR is filled: the same units.
        std::u16string filled(tarnix::frame::WideLength(code_page, ansi), u'#');
        FUZZ_CHECK(tarnix::frame::AnsiToWide(code_page, ansi, std::span<char16_t>(filled.data(), filled.size())) ==
                   filled.size());
        FUZZ_CHECK(filled == converted);
        if (converted.find(u'\uFFFD') == std::u16string::npos)
            FUZZ_CHECK(tarnix::frame::WideToAnsi(code_page, converted) == ansi.substr(0, ansi.find('\0')));
    }
    return 0;
}
