// The automation boundary's strings: BSTR in, 8-bit ANSI text inside, BSTR out.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace tarnix::frame {

// ANSI (CP_ACP) text of a BSTR, up to its first zero character; a null BSTR is empty text.
std::string ToAnsi(BSTR text);

// A new BSTR of ANSI text, converted straight into it; throws std::bad_alloc when the
// runtime has no memory.
BSTR ToBstr(std::string_view text);

// Owns a BSTR until it is handed out.
class ScopedBstr {
public:
    explicit ScopedBstr(BSTR text = nullptr) : text_(text) {}
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    ~ScopedBstr() { SysFreeString(text_); }
    BSTR get() const { return text_; }
    BSTR release() {
        BSTR out = text_;
        text_ = nullptr;
        return out;
    }

private:
    BSTR text_;
};

}  // namespace tarnix::frame
