#include "frame/win32/module.h"

#include <new>

#include "frame/win32/class_factory.h"
#include "frame/win32/class_table.h"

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
        for (int i = 0; i < info_count_; ++i) infos_[i].info->Release();
        if (typelib_) typelib_->Release();
    }
    info_count_ = 0;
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

HRESULT Module::TypeInfo(REFIID iid, ITypeInfo** info) {
    *info = nullptr;
    ScopedLock hold(lock_);
    for (int i = 0; i < info_count_; ++i)
        if (IsEqualIID(infos_[i].iid, iid)) return *info = infos_[i].info, S_OK;
    if (!typelib_) {
        HRESULT hr = LoadRegTypeLib(kLibId, 1, 0, LOCALE_NEUTRAL, &typelib_);
        if (FAILED(hr)) return typelib_ = nullptr, hr;
    }
    if (info_count_ == int(sizeof infos_ / sizeof infos_[0])) return E_UNEXPECTED;
    ITypeInfo* found = nullptr;
    HRESULT hr = typelib_->GetTypeInfoOfGuid(iid, &found);
    if (FAILED(hr)) return hr;
    infos_[info_count_++] = {iid, found};
    *info = found;
    return S_OK;
}

}  // namespace tarnix::frame
