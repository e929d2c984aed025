// The automation boundary's strings: BSTR in, 8-bit ANSI text inside, BSTR out.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "frame/win32/handles.h"

namespace tarnix::frame {

// ANSI (CP_ACP) text of a BSTR, up to its first zero character; a null BSTR is empty text.
std::string ToAnsi(BSTR text);

// A new BSTR of ANSI text; throws std::bad_alloc when the runtime has no memory.
BSTR ToBstr(const std::string& text);

}  // namespace tarnix::frame
