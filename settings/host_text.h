// A radio name, setting name or string value as the host gave it. The logic works on its
// 8-bit ANSI text; a text the ANSI code page cannot hold keeps the host's own wide text as
// well, which then names the key or value and is what is stored, so that two such texts
// never meet in one ANSI form ("Радио-к" and "РАДИО-К" are both "?????-?" in code page 1252).
#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "platform/code_page.h"

namespace tarnix::settings {

struct HostText {
    HostText() = default;
    HostText(std::string ansi) : ansi(std::move(ansi)) {}
    HostText(const char* ansi) : ansi(ansi ? ansi : "") {}
    // Text of a host with wide strings: `outside` when its ANSI form does not give it back.
    HostText(std::string ansi, std::u16string wide, bool outside)
        : ansi(std::move(ansi)), wide(std::move(wide)), outside(outside) {}

    // The same name to the registry: one ANSI text, or one wide text outside the code page.
    friend bool operator==(const HostText& a, const HostText& b) {
        return a.outside == b.outside && (a.outside ? a.wide == b.wide : a.ansi == b.ansi);
    }

    std::string ansi;
    std::u16string wide;  // empty for text that came as 8-bit text
    bool outside = false;
};

// A 7-bit text (the settings root, "Settings", "comport") as wide text.
inline std::u16string Widened(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Whether the ANSI code page gives the wide text back unchanged from its ANSI form, which
// goes to *ansi when asked for.
bool CodePageHolds(platform::CodePage& code_page, std::u16string_view wide, std::string* ansi = nullptr);

}  // namespace tarnix::settings
