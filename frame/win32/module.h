// The automation module: class table, lock count, cached class factories and type information.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <atomic>

namespace tarnix::frame {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

struct ClassEntry {
    const CLSID* clsid;
    UINT registry_script;
    CreateFunction create;
    IClassFactory* factory;  // created on the first request, kept until unload
};

// The interfaces whose type information late-bound calls use, one cache slot each.
enum class Described { Data, SerialPort, RegData, AddFrequencyRange, Count };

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
    // Type information of an interface of the registered type library, loaded on first
    // use. Borrowed: the module keeps it until it terminates; the caller does not release it.
    HRESULT TypeInfo(Described which, ITypeInfo** borrowed);

    ClassEntry* begin();
    ClassEntry* end();

private:
    HINSTANCE instance_ = nullptr;
    volatile LONG locks_ = 0;
    CRITICAL_SECTION lock_{};
    bool initialised_ = false;
    // Filled once each with a compare-exchange and read without a lock: every late-bound
    // call passes here. A thread that loses the race releases its own copy.
    std::atomic<ITypeLib*> typelib_{nullptr};
    std::atomic<ITypeInfo*> infos_[static_cast<int>(Described::Count)] = {};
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
