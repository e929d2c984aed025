// The code-page interface on the system's ANSI code page (CP_ACP).
#pragma once
#include "platform/code_page.h"

namespace tarnix::platform {

class Win32CodePage final : public CodePage {
public:
    std::size_t ToAnsi(std::u16string_view wide, std::span<char> out) override;
    std::size_t ToWide(std::string_view ansi, std::span<char16_t> out) override;
};

CodePage& SystemCodePage();

}  // namespace tarnix::platform
