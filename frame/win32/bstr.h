// The automation boundary's strings: BSTR in, 8-bit ANSI text inside, BSTR out.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

#include "frame/win32/handles.h"

namespace tarnix::frame {

// ANSI (CP_ACP) text of a BSTR, up to its first zero character; a null BSTR is empty text.
std::string ToAnsi(BSTR text);

// A new BSTR of ANSI text, converted straight into it; throws std::bad_alloc when the
// runtime has no memory.
BSTR ToBstr(std::string_view text);

}  // namespace tarnix::frame
