#include "frame/win32/bstr.h"

#include <new>

namespace tarnix::frame {

std::string ToAnsi(BSTR text) {
    if (!text) return {};
    int length = 0;
    const int stored = static_cast<int>(SysStringLen(text));
    while (length < stored && text[length] != 0) ++length;
    if (length == 0) return {};
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

BSTR ToBstr(const std::string& text) {
    const int length = static_cast<int>(text.size());
    int wide = length ? MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0) : 0;
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(wide));
    if (!out) throw std::bad_alloc();
    if (wide) MultiByteToWideChar(CP_ACP, 0, text.data(), length, out, wide);
    return out;
}

}  // namespace tarnix::frame
