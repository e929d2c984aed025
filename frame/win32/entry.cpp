// The library's exported entry points and its load and unload.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include "frame/module_state.h"
#include "frame/win32/module.h"
#include "frame/win32/registrar.h"

using tarnix::frame::Module;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        tarnix::frame::SetLibraryModule(instance);
        Module::Instance().Init(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        Module::Instance().Term(reserved != nullptr);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
    tarnix::frame::ModuleStateGuard guard;
    return Module::Instance().locks() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return Module::Instance().GetClassObject(clsid, riid, object);
}

extern "C" HRESULT WINAPI DllRegisterServer() { return tarnix::frame::RegisterServer(tarnix::frame::Scope::Machine); }

extern "C" HRESULT WINAPI DllUnregisterServer() {
    return tarnix::frame::UnregisterServer(tarnix::frame::Scope::Machine);
}

// regsvr32 /n /i:user registers for the current user only, /u /n /i:user takes that away again;
// with an empty command line it does what DllRegisterServer and DllUnregisterServer do.
extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR command_line) {
    tarnix::frame::Scope scope;
    if (!tarnix::frame::ScopeOfCommandLine(command_line, &scope)) return E_INVALIDARG;
    return install ? tarnix::frame::RegisterServer(scope) : tarnix::frame::UnregisterServer(scope);
}
