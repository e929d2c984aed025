// The library's exported entry points and its load and unload.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include "frame/win32/boundary.h"
#include "frame/win32/module.h"
#include "frame/win32/registrar.h"
#include "platform/win32/module_context.h"

using tarnix::frame::Boundary;
using tarnix::frame::Module;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    // Thread notifications stay on: the runtime frees what it keeps for a thread (thread-local
    // storage, exception state) when the thread detaches, and a host that gives each job a
    // thread of its own would otherwise run out of memory.
    if (reason == DLL_PROCESS_ATTACH) {
        // Once loaded, the library stays until the process ends. The static C++ runtime takes
        // a thread-local storage index and some memory at every load and gives neither back
        // at unload, so a host whose apartment threads each load and free the library would
        // run out of indexes after about a thousand threads. DllCanUnloadNow still answers
        // by the lock count; the runtime's FreeLibrary then leaves the library in place.
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&DllMain), &pinned);
        tarnix::platform::StartModuleContext(instance);
        Module::Instance().Init(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        Module::Instance().Term(reserved != nullptr);
        tarnix::platform::EndModuleContext();
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
    tarnix::platform::LibraryContextScope guard;
    return Module::Instance().locks() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return Boundary([&] { return Module::Instance().GetClassObject(clsid, riid, object); });
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    return Boundary([] { return tarnix::frame::RegisterServer(tarnix::frame::Scope::Machine); });
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    return Boundary([] { return tarnix::frame::UnregisterServer(tarnix::frame::Scope::Machine); });
}

// regsvr32 /n /i:user registers for the current user only, /u /n /i:user takes that away again;
// with an empty command line it does what DllRegisterServer and DllUnregisterServer do.
extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR command_line) {
    return Boundary([&] {
        tarnix::frame::Scope scope;
        if (!tarnix::frame::ScopeOfCommandLine(command_line, &scope)) return E_INVALIDARG;
        return install ? tarnix::frame::RegisterServer(scope) : tarnix::frame::UnregisterServer(scope);
    });
}
