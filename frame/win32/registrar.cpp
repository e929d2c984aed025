#include "frame/win32/registrar.h"

#include <ole2.h>
#include <oleauto.h>

#include <string>

#include "frame/per_user_classes.h"
#include "frame/registry_script.h"
#include "frame/win32/module.h"
#include "platform/win32/module_context.h"
#include "platform/win32/registry.h"

// oleaut32's per-user type-library registration, which the toolchain's headers do not declare.
extern "C" HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* typelib, OLECHAR* path, OLECHAR* help_dir);
extern "C" HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);

namespace tarnix::frame {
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

HRESULT RunScript(HINSTANCE instance, UINT id, bool registering, platform::Registry& registry) {
    std::string text;
    if (!LoadScript(instance, id, &text)) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
    auto script = ParseRegistryScript(text, {{"MODULE", ModulePathAnsi(instance)}});
    long rc = RunRegistryScript(registry, script, registering);
    if (rc == 0) return S_OK;
    return rc < 0 ? static_cast<HRESULT>(rc) : HRESULT_FROM_WIN32(rc);
}

SYSKIND LibrarySyskind() { return sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32; }

// While it lives, HKEY_CLASSES_ROOT of this process is the current user's classes. Some
// runtimes' per-user type-library calls write below HKEY_CLASSES_ROOT all the same (Wine's
// register for the machine, and unregister the machine's registration too); inside this
// scope they reach the user's classes. Windows writes the user's classes by name already.
// The switch holds for the whole process, so it lasts no longer than the one call.
class UserClassesAsRoot {
public:
    UserClassesAsRoot() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &classes_, nullptr) != ERROR_SUCCESS)
            classes_ = nullptr;
        else if (RegOverridePredefKey(HKEY_CLASSES_ROOT, classes_) != ERROR_SUCCESS)
            RegCloseKey(classes_), classes_ = nullptr;
    }
    UserClassesAsRoot(const UserClassesAsRoot&) = delete;
    UserClassesAsRoot& operator=(const UserClassesAsRoot&) = delete;
    ~UserClassesAsRoot() {
        if (!classes_) return;
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(classes_);
    }
    bool active() const { return classes_ != nullptr; }

private:
    HKEY classes_ = nullptr;
};

HRESULT RegisterTypeLibrary(HINSTANCE instance, Scope scope) {
    wchar_t path[MAX_PATH + 1] = {};
    GetModuleFileNameW(instance, path, MAX_PATH);
    ITypeLib* typelib = nullptr;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &typelib);
    if (FAILED(hr)) return hr;
    if (scope == Scope::User) {
        UserClassesAsRoot user_classes;
        hr = user_classes.active() ? RegisterTypeLibForUser(typelib, path, nullptr) : E_ACCESSDENIED;
    } else {
        hr = RegisterTypeLib(typelib, path, nullptr);
    }
    typelib->Release();
    return hr;
}

void UnregisterTypeLibrary(Scope scope) {
    if (scope == Scope::Machine) {
        UnRegisterTypeLib(kLibId, 1, 0, LOCALE_NEUTRAL, LibrarySyskind());
        return;
    }
    UserClassesAsRoot user_classes;
    if (user_classes.active()) UnRegisterTypeLibForUser(kLibId, 1, 0, LOCALE_NEUTRAL, LibrarySyskind());
}

}  // namespace

HRESULT RegisterServer(Scope scope) {
    platform::LibraryContextScope guard;
    HINSTANCE instance = Module::Instance().instance();
    PerUserClasses per_user(platform::SystemRegistry());
    platform::Registry& registry = scope == Scope::User ? per_user : platform::SystemRegistry();
    for (const auto& entry : Module::Instance()) {
        HRESULT hr = RunScript(instance, entry.registry_script, true, registry);
        if (FAILED(hr)) return hr;
    }
    return RegisterTypeLibrary(instance, scope);
}

HRESULT UnregisterServer(Scope scope) {
    platform::LibraryContextScope guard;
    HINSTANCE instance = Module::Instance().instance();
    PerUserClasses per_user(platform::SystemRegistry());
    platform::Registry& registry = scope == Scope::User ? per_user : platform::SystemRegistry();
    for (const auto& entry : Module::Instance()) RunScript(instance, entry.registry_script, false, registry);
    UnregisterTypeLibrary(scope);
    return S_OK;
}

bool ScopeOfCommandLine(const wchar_t* command_line, Scope* scope) {
    if (!command_line || !*command_line) return *scope = Scope::Machine, true;
    if (lstrcmpiW(command_line, L"user") == 0) return *scope = Scope::User, true;
    return false;
}

}  // namespace tarnix::frame
