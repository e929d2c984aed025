/*
 * Gives COM the objects of one class: CreateInstance hands the request to the creation function
 * the factory was built with, and LockServer moves the same module count that living objects hold.
 */
#include "frame/win32/class_factory.h"

#include "frame/win32/boundary.h"
#include "frame/win32/module.h"

namespace tarnix::frame {

STDMETHODIMP ClassFactory::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    return Boundary([&] {
        if (!object) return E_POINTER;
        *object = nullptr;
        // An outer object must first get the new object's own IUnknown, because the other
        // interfaces delegate their IUnknown calls back to the outer one.
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return create_(outer, riid, object);
    });
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
    if (lock)
        Module::Instance().Lock();
    else
        Module::Instance().Unlock();
    return S_OK;
}

}  // namespace tarnix::frame
