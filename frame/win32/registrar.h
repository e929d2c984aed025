// Registration of the four classes and the type library, by the registry scripts of the
// library file: for the machine (HKEY_CLASSES_ROOT) or for the current user
// (HKEY_CURRENT_USER\Software\Classes).
#pragma once
#include <windows.h>

namespace tarnix::frame {

enum class Scope { Machine, User };

// Each class's script in class-table order, then the type library. The first failure ends it.
HRESULT RegisterServer(Scope scope);
// Every class and the type library, whatever fails; always S_OK.
HRESULT UnregisterServer(Scope scope);
// DllInstall's command line: none or empty for the machine, "user" in any letter case for the
// current user. Anything else is refused.
bool ScopeOfCommandLine(const wchar_t* command_line, Scope* scope);

}  // namespace tarnix::frame
