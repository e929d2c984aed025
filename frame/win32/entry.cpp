// The library's exported entry points and its load and unload.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>

#include "frame/registry_script.h"
#include "frame/win32/module.h"
#include "platform/win32/module_context.h"
#include "platform/win32/registry.h"

using tarnix::frame::Module;

namespace {

std::string ModulePathAnsi(HINSTANCE instance) {
    char path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
    return std::string(path, length);
}

bool LoadScript(HINSTANCE instance, UINT id, std::string* text) {
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), "REGISTRY");
    if (!found) return false;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return false;
    text->assign(static_cast<const char*>(bytes), SizeofResource(instance, found));
    return true;
}

HRESULT RunScript(HINSTANCE instance, UINT id, bool registering) {
    std::string text;
    if (!LoadScript(instance, id, &text)) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
    auto script = tarnix::frame::ParseRegistryScript(text, {{"MODULE", ModulePathAnsi(instance)}});
    long rc = tarnix::frame::RunRegistryScript(tarnix::platform::SystemRegistry(), script, registering);
    if (rc == 0) return S_OK;
    return rc < 0 ? static_cast<HRESULT>(rc) : HRESULT_FROM_WIN32(rc);
}

SYSKIND LibrarySyskind() { return sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32; }

}  // namespace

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
    return Module::Instance().GetClassObject(clsid, riid, object);
}

extern "C" HRESULT WINAPI DllRegisterServer() {
    tarnix::platform::LibraryContextScope guard;
    HINSTANCE instance = Module::Instance().instance();
    for (const auto& entry : Module::Instance()) {
        HRESULT hr = RunScript(instance, entry.registry_script, true);
        if (FAILED(hr)) return hr;
    }
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(instance, path, MAX_PATH);
    ITypeLib* typelib = nullptr;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &typelib);
    if (FAILED(hr)) return hr;
    hr = RegisterTypeLib(typelib, path, nullptr);
    typelib->Release();
    return hr;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    tarnix::platform::LibraryContextScope guard;
    HINSTANCE instance = Module::Instance().instance();
    for (const auto& entry : Module::Instance()) RunScript(instance, entry.registry_script, false);
    UnRegisterTypeLib(tarnix::frame::kLibId, 1, 0, LOCALE_NEUTRAL, LibrarySyskind());
    return S_OK;
}
