/*
 * Finds a class's factory for a class request and hands out cached type information for late-bound
 * calls. Init must come first, because Term does nothing on a module not marked initialised.
 * TypeInfo fills the library slot and one slot for each interface on first use, and Term empties
 * them all.
 */
#include "frame/win32/module.h"

#include <iterator>

#include "frame/win32/class_factory.h"
#include "frame/win32/class_table.h"
#include "tarnix_h.h"

namespace tarnix::frame {

Module& Module::Instance() {
    static Module module;
    return module;
}

void Module::Init(HINSTANCE instance) {
    instance_ = instance;
    initialised_ = true;
}

void Module::Term(bool process_exit) {
    if (!initialised_) return;
    if (!process_exit) {
        for (auto& slot : infos_)
            if (ITypeInfo* info = slot.exchange(nullptr)) info->Release();
        if (ITypeLib* typelib = typelib_.exchange(nullptr)) typelib->Release();
    }
    // Needed at process exit, when the pointers are forgotten without Release; otherwise the
    // exchanges above have already emptied the slots.
    for (auto& slot : infos_) slot = nullptr;
    typelib_ = nullptr;
    initialised_ = false;
}

ClassEntry* Module::begin() { return ClassTable(); }
ClassEntry* Module::end() { return ClassTable() + ClassTableSize(); }

HRESULT Module::GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (ClassEntry& entry : *this) {
        if (IsEqualCLSID(*entry.clsid, clsid)) return entry.factory.QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT Module::TypeInfo(Described which, ITypeInfo** borrowed) {
    // The same number indexes kInterfaces and infos_, so the two must stay equally long.
    static_assert(std::size(kInterfaces) == static_cast<std::size_t>(Described::Count));
    std::atomic<ITypeInfo*>& slot = infos_[static_cast<int>(which)];
    *borrowed = slot.load(std::memory_order_acquire);
    if (*borrowed) return S_OK;

    ITypeLib* typelib = typelib_.load(std::memory_order_acquire);
    if (!typelib) {
        ITypeLib* loaded = nullptr;
        HRESULT hr = LoadRegTypeLib(LIBID_TARNIXLib, 1, 0, LOCALE_NEUTRAL, &loaded);
        // The slots stay empty after a failure, so the next call tries again.
        if (FAILED(hr)) return hr;
        // A failed exchange writes the winner's pointer into typelib, so both branches go on with
        // the shared library.
        if (typelib_.compare_exchange_strong(typelib, loaded, std::memory_order_acq_rel)) {
            typelib = loaded;
        } else {
            loaded->Release();
        }
    }
    ITypeInfo* found = nullptr;
    HRESULT hr = typelib->GetTypeInfoOfGuid(*kInterfaces[static_cast<int>(which)], &found);
    if (FAILED(hr)) return hr;
    ITypeInfo* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, found, std::memory_order_acq_rel)) {
        found->Release();
        found = expected;
    }
    *borrowed = found;
    return S_OK;
}

}  // namespace tarnix::frame
