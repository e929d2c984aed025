// The automation boundary's strings: BSTR in, 8-bit ANSI text inside, BSTR out.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

#include "frame/win32/handles.h"
#include "settings/host_text.h"

namespace tarnix::frame {

// ANSI (CP_ACP) text of a BSTR, up to its first zero character; a null BSTR is empty text.
std::string ToAnsi(BSTR text);

// A name or text of the host for the settings: its ANSI text as ToAnsi gives it, with the
// BSTR's own text beside it, which names the registry key or value when the code page cannot
// hold it.
settings::HostText ToHostText(BSTR text);
// A new BSTR of such a text: the wide text when it is outside the code page.
BSTR HostTextBstr(const settings::HostText& text);

// A new BSTR of ANSI text, converted straight into it; throws std::bad_alloc when the
// runtime has no memory.
BSTR ToBstr(std::string_view text);

}  // namespace tarnix::frame
