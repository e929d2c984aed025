#include "frame/win32/registrar.h"

#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

#include "frame/per_user_classes.h"
#include "frame/registry_script.h"
#include "frame/win32/handles.h"
#include "frame/win32/module.h"
#include "platform/win32/module_context.h"
#include "platform/trace.h"
#include "platform/win32/registry.h"
#include "tarnix_h.h"

// oleaut32's per-user type-library registration, which the toolchain's headers do not declare.
extern "C" HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* typelib, OLECHAR* path, OLECHAR* help_dir);
extern "C" HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind);

namespace tarnix::frame {
namespace {

// The library's own path, whatever its length; empty when the runtime cannot tell.
std::wstring ModulePath(HINSTANCE instance) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(instance, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return path.substr(0, length);
        if (path.size() >= 32768) return {};  // no path of the system is longer
        path.resize(path.size() * 2);
    }
}

// The path the registration names. One longer than MAX_PATH is named by its short form where
// the file system has one: the runtime's type-library and class loaders read paths into
// buffers of MAX_PATH characters.
std::wstring RegisteredPath(HINSTANCE instance) {
    std::wstring path = ModulePath(instance);
    if (path.size() < MAX_PATH) return path;
    std::wstring brief(path.size() + 1, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), brief.data(), static_cast<DWORD>(brief.size()));
    if (length == 0 || length >= brief.size()) return path;
    brief.resize(length);
    return brief;
}

// The scripts are ANSI text, and an ANSI path may name no file at all: a folder named outside
// the code page comes out best-fit (an omega becomes an O). The scripts get this mark for the
// path instead, and the value is written in wide characters.
constexpr char kModuleMark[] = "\x01module\x01";

class WidePathRegistry final : public platform::Registry {
public:
    WidePathRegistry(platform::Registry& registry, std::wstring path) : registry_(registry), path_(std::move(path)) {}

    long OpenKey(platform::Hive hive, const std::string& key_path, uint32_t access, platform::KeyHandle* key) override {
        return registry_.OpenKey(hive, key_path, access, key);
    }
    long CreateKey(platform::Hive hive, const std::string& key_path, uint32_t access,
                   platform::KeyHandle* key) override {
        return registry_.CreateKey(hive, key_path, access, key);
    }
    long QueryValue(platform::KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                    uint32_t* size) override {
        return registry_.QueryValue(key, name, type, data, size);
    }
    // The keys come from the system registry, through the per-user classes too: each is an HKEY.
    long SetValue(platform::KeyHandle key, const std::string& name, uint32_t type, const uint8_t* data,
                  uint32_t size) override {
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        if (type != platform::kRegSz || !name.empty() || text.substr(0, text.find('\0')) != kModuleMark)
            return registry_.SetValue(key, name, type, data, size);
        const DWORD bytes = static_cast<DWORD>((path_.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(reinterpret_cast<HKEY>(key), nullptr, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(path_.c_str()), bytes);
    }
    long DeleteTree(platform::Hive hive, const std::string& key_path) override {
        return registry_.DeleteTree(hive, key_path);
    }
    long DeleteValue(platform::KeyHandle key, const std::string& name) override {
        return registry_.DeleteValue(key, name);
    }
    void CloseKey(platform::KeyHandle key) override { registry_.CloseKey(key); }

private:
    platform::Registry& registry_;
    std::wstring path_;
};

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
    const std::wstring path = RegisteredPath(instance);
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    auto script = ParseRegistryScript(text, {{"MODULE", kModuleMark}});
    WidePathRegistry wide(registry, path);
    long rc = RunRegistryScript(wide, script, registering);
    if (rc == 0) return S_OK;
    return rc < 0 ? static_cast<HRESULT>(rc) : HRESULT_FROM_WIN32(rc);
}

SYSKIND LibrarySyskind() { return sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32; }

// While it lives, HKEY_CLASSES_ROOT of this process is the current user's classes. Some
// runtimes' per-user type-library calls write below HKEY_CLASSES_ROOT all the same (Wine's
// register for the machine, and unregister the machine's registration too); inside this
// scope they reach the user's classes. Windows writes the user's classes by name already.
// The switch holds for the whole process, so it lasts no longer than the one call.
struct UserClassesOverride {
    using Value = HKEY;
    static constexpr HKEY Invalid() { return nullptr; }
    void Close(HKEY classes) const {
        RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        RegCloseKey(classes);
    }
};
using UserClassesAsRoot = platform::Unique<UserClassesOverride>;

// Empty when the user's classes cannot be opened or put in place.
UserClassesAsRoot OverrideClassesRoot() {
    HKEY classes = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &classes, nullptr) != ERROR_SUCCESS)
        return {};
    if (RegOverridePredefKey(HKEY_CLASSES_ROOT, classes) != ERROR_SUCCESS) {
        RegCloseKey(classes);
        return {};
    }
    return UserClassesAsRoot(classes);
}

HRESULT RegisterTypeLibrary(HINSTANCE instance, Scope scope) {
    std::wstring path = RegisteredPath(instance);
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    ComPtr<ITypeLib> typelib;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, typelib.put());
    if (FAILED(hr)) return hr;
    if (scope == Scope::User) {
        const UserClassesAsRoot user_classes = OverrideClassesRoot();
        hr = user_classes ? RegisterTypeLibForUser(typelib.get(), path.data(), nullptr) : E_ACCESSDENIED;
    } else {
        hr = RegisterTypeLib(typelib.get(), path.data(), nullptr);
    }
    return hr;
}

void UnregisterTypeLibrary(Scope scope) {
    if (scope == Scope::Machine) {
        UnRegisterTypeLib(LIBID_TARNIXLib, 1, 0, LOCALE_NEUTRAL, LibrarySyskind());
        return;
    }
    const UserClassesAsRoot user_classes = OverrideClassesRoot();
    if (user_classes) UnRegisterTypeLibForUser(LIBID_TARNIXLib, 1, 0, LOCALE_NEUTRAL, LibrarySyskind());
}

}  // namespace

HRESULT RegisterServer(Scope scope) {
    platform::LibraryContextScope guard;
    HINSTANCE instance = Module::Instance().instance();
    PerUserClasses per_user(platform::SystemRegistry());
    platform::Registry& registry = scope == Scope::User ? per_user : platform::SystemRegistry();
    for (const auto& entry : Module::Instance()) {
        HRESULT hr = RunScript(instance, entry.registry_script, true, registry);
        if (FAILED(hr)) {
            platform::Trace("DllRegisterServer", "registry script %u failed: 0x%08lx", entry.registry_script, hr);
            return hr;
        }
    }
    const HRESULT hr = RegisterTypeLibrary(instance, scope);
    if (FAILED(hr)) platform::Trace("DllRegisterServer", "type library not registered: 0x%08lx", hr);
    return hr;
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
