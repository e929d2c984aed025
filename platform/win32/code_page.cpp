/*
 * Converts counted text between UTF-16 and the ANSI code page, giving the number of units written,
 * or 0 on failure.
 */
#include "platform/win32/code_page.h"

#include <windows.h>

#include <climits>

namespace tarnix::platform {
namespace {

// The Win32 calls count in int: longer texts are refused rather than cut.
bool Fits(std::size_t size) { return size <= static_cast<std::size_t>(INT_MAX); }

}  // namespace

std::size_t Win32CodePage::ToAnsi(std::u16string_view wide, std::span<char> out) {
    // The system rejects a zero length, so empty text ends here with 0, the same answer as a
    // failure.
    if (wide.empty() || !Fits(wide.size()) || !Fits(out.size())) return 0;
    // An empty `out` passes size 0, which makes the call return the length needed and write
    // nothing. The counted input gets no terminating zero, and a buffer too small gives 0.
    const int written =
        WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWCH>(wide.data()), static_cast<int>(wide.size()),
                            out.empty() ? nullptr : out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

std::size_t Win32CodePage::ToWide(std::string_view ansi, std::span<char16_t> out) {
    if (ansi.empty() || !Fits(ansi.size()) || !Fits(out.size())) return 0;
    const int written =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                            out.empty() ? nullptr : reinterpret_cast<LPWSTR>(out.data()), static_cast<int>(out.size()));
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

CodePage& SystemCodePage() {
    static Win32CodePage code_page;
    return code_page;
}

}  // namespace tarnix::platform
