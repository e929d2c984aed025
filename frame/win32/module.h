// The automation module: class table, lock count, class factories and cached type information.
#pragma once
#include <windows.h>
#include <ole2.h>

#include <atomic>

#include "described_interfaces.h"
#include "frame/win32/class_factory.h"

namespace tarnix::frame {

struct ClassEntry {
    const CLSID* clsid;
    UINT registry_script;
    ClassFactory factory;
};

class Module {
public:
    static Module& Instance();

    void Init(HINSTANCE instance);
    // Releases the cached type information; at process exit the other
    // libraries may already be gone, so nothing is released then.
    void Term(bool process_exit);

    HINSTANCE instance() const { return instance_; }
    LONG Lock() { return InterlockedIncrement(&locks_); }
    LONG Unlock() { return InterlockedDecrement(&locks_); }
    LONG locks() const { return locks_; }

    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object);
    // Type information of an interface of the registered type library (Described, generated
    // from the IDL with the interfaces' list: one cache slot each), loaded on first
    // use. Borrowed: the module keeps it until it terminates; the caller does not release it.
    HRESULT TypeInfo(Described which, ITypeInfo** borrowed);

    ClassEntry* begin();
    ClassEntry* end();

private:
    HINSTANCE instance_ = nullptr;
    volatile LONG locks_ = 0;
    bool initialised_ = false;
    // Filled once each with a compare-exchange and read without a lock: every late-bound
    // call passes here. A thread that loses the race releases its own copy.
    std::atomic<ITypeLib*> typelib_{nullptr};
    std::atomic<ITypeInfo*> infos_[static_cast<int>(Described::Count)] = {};
};

}  // namespace tarnix::frame
