#include "frame/win32/module.h"

#include <new>

#include "frame/win32/class_factory.h"
#include "frame/win32/class_table.h"
#include "tarnix_h.h"

namespace tarnix::frame {

const GUID kLibId = {0x8F22A8B7, 0xB9CB, 0x4B2E, {0xBE, 0x68, 0x37, 0x9A, 0xEF, 0x3A, 0xC8, 0x44}};

Module& Module::Instance() {
    static Module module;
    return module;
}

void Module::Init(HINSTANCE instance) {
    instance_ = instance;
    InitializeCriticalSection(&lock_);
    initialised_ = true;
}

void Module::Term(bool process_exit) {
    if (!initialised_) return;
    if (!process_exit) {
        for (ClassEntry& entry : *this) {
            if (entry.factory) entry.factory->Release();
            entry.factory = nullptr;
        }
        for (auto& slot : infos_)
            if (ITypeInfo* info = slot.exchange(nullptr)) info->Release();
        if (ITypeLib* typelib = typelib_.exchange(nullptr)) typelib->Release();
    }
    for (auto& slot : infos_) slot = nullptr;
    typelib_ = nullptr;
    DeleteCriticalSection(&lock_);
    initialised_ = false;
}

ClassEntry* Module::begin() { return ClassTable(); }
ClassEntry* Module::end() { return ClassTable() + ClassTableSize(); }

HRESULT Module::GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (ClassEntry& entry : *this) {
        if (!IsEqualCLSID(*entry.clsid, clsid)) continue;
        if (!entry.factory) {
            ScopedLock hold(lock_);
            if (!entry.factory) {
                entry.factory = new (std::nothrow) ClassFactory(entry.create);
                if (!entry.factory) return E_OUTOFMEMORY;
            }
        }
        return entry.factory->QueryInterface(riid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT Module::TypeInfo(Described which, ITypeInfo** borrowed) {
    static const IID* const kInterfaces[] = {&IID_IData, &IID_ISerialPort, &IID_ICRegData, &IID_IAddFrequencyRange};
    static_assert(sizeof kInterfaces / sizeof kInterfaces[0] == static_cast<int>(Described::Count));
    std::atomic<ITypeInfo*>& slot = infos_[static_cast<int>(which)];
    *borrowed = slot.load(std::memory_order_acquire);
    if (*borrowed) return S_OK;

    ITypeLib* typelib = typelib_.load(std::memory_order_acquire);
    if (!typelib) {
        ITypeLib* loaded = nullptr;
        HRESULT hr = LoadRegTypeLib(kLibId, 1, 0, LOCALE_NEUTRAL, &loaded);
        if (FAILED(hr)) return hr;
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
