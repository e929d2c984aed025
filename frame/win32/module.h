// The automation module: class table, lock count, cached class factories and type information.
#pragma once
#include <windows.h>
#include <ole2.h>

namespace tarnix::frame {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

struct ClassEntry {
    const CLSID* clsid;
    UINT registry_script;
    CreateFunction create;
    IClassFactory* factory;  // created on the first request, kept until unload
};

class Module {
public:
    static Module& Instance();

    void Init(HINSTANCE instance);
    // Releases the cached factories and type information; at process exit the other
    // libraries may already be gone, so nothing is released then.
    void Term(bool process_exit);

    HINSTANCE instance() const { return instance_; }
    LONG Lock() { return InterlockedIncrement(&locks_); }
    LONG Unlock() { return InterlockedDecrement(&locks_); }
    LONG locks() const { return locks_; }

    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);
    // Type information of an interface of the registered type library; not AddRef'd.
    HRESULT TypeInfo(REFIID iid, ITypeInfo** info);

    ClassEntry* begin();
    ClassEntry* end();

private:
    HINSTANCE instance_ = nullptr;
    volatile LONG locks_ = 0;
    CRITICAL_SECTION lock_{};
    bool initialised_ = false;
    ITypeLib* typelib_ = nullptr;
    struct CachedInfo {
        IID iid;
        ITypeInfo* info;
    } infos_[4] = {};
    int info_count_ = 0;
};

// Critical section held for a scope.
class ScopedLock {
public:
    explicit ScopedLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION& section_;
};

extern const GUID kLibId;

}  // namespace tarnix::frame
