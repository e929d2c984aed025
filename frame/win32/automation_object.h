// The shape every automation object shares: IUnknown with aggregation, IDispatch served
// from the registered type library, creation with the module's lock count, and a guard
// around each method body that keeps exceptions inside the library.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <new>
#include <utility>

#include "frame/win32/module.h"
#include "platform/win32/module_context.h"

namespace tarnix::frame {

// Runs a method body inside the module-state guard: the library's own file gives its
// resources. Out of memory becomes E_OUTOFMEMORY; nothing else escapes either.
template <class Body>
HRESULT Guarded(Body&& body) noexcept {
    platform::LibraryContextScope guard;
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The same, without the module-state guard (Counter, GetDecimalSeparator).
template <class Body>
HRESULT Unguarded(Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Objects live in one apartment, so their reference counts are plain integers.
class ObjectCore {
public:
    ObjectCore() : inner_(this) { Module::Instance().Lock(); }
    ObjectCore(const ObjectCore&) = delete;
    ObjectCore& operator=(const ObjectCore&) = delete;
    virtual ~ObjectCore() { Module::Instance().Unlock(); }

    IUnknown* inner() { return &inner_; }
    void Aggregate(IUnknown* outer) { controlling_ = outer; }

protected:
    // Guarded, for a method that can run a message loop (a dialog, a message box). The host's
    // own handlers run in that loop and may drop the host's last reference; the method holds
    // one of its own, so the object goes only after the method has returned.
    template <class Body>
    HRESULT GuardedHolding(Body&& body) noexcept {
        IUnknown* self = controlling();
        self->AddRef();
        const HRESULT hr = Guarded(std::forward<Body>(body));
        self->Release();  // may free the object: nothing touches it afterwards
        return hr;
    }

    // The interface for an identity, or null.
    virtual void* Find(REFIID riid) = 0;
    IUnknown* controlling() { return controlling_ ? controlling_ : &inner_; }
    bool aggregated() const { return controlling_ != nullptr; }

private:
    // The object's own IUnknown; an outer object holds this one.
    struct Inner final : IUnknown {
        explicit Inner(ObjectCore* self) : self(self) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
            if (!object) return E_POINTER;
            *object = (self->aggregated() && IsEqualIID(riid, IID_IUnknown)) ? static_cast<IUnknown*>(this)
                                                                             : self->Find(riid);
            if (!*object) return E_NOINTERFACE;
            static_cast<IUnknown*>(*object)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++self->refs_; }
        STDMETHODIMP_(ULONG) Release() override {
            ULONG left = --self->refs_;
            if (left == 0) delete self;
            return left;
        }
        ObjectCore* self;
    };

    Inner inner_;
    IUnknown* controlling_ = nullptr;
    ULONG refs_ = 0;
};

// A dual interface whose IUnknown delegates to the controlling unknown and whose
// IDispatch uses the type information of that interface.
template <class Interface, const IID* InterfaceId>
class DualObject : public Interface, public ObjectCore {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return controlling()->QueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return controlling()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return controlling()->Release(); }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        ITypeInfo* found = nullptr;
        HRESULT hr = Module::Instance().TypeInfo(*InterfaceId, &found);
        if (FAILED(hr)) return hr;
        found->AddRef();
        *info = found;
        return S_OK;
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* found = nullptr;
        HRESULT hr = Module::Instance().TypeInfo(*InterfaceId, &found);
        return FAILED(hr) ? hr : found->GetIDsOfNames(names, count, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* arg_error) override {
        if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* found = nullptr;
        HRESULT hr = Module::Instance().TypeInfo(*InterfaceId, &found);
        if (FAILED(hr)) return hr;
        return found->Invoke(static_cast<Interface*>(this), id, flags, params, result, exception, arg_error);
    }

protected:
    void* Find(REFIID riid) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, *InterfaceId))
            return static_cast<Interface*>(this);
        return nullptr;
    }
};

// The class's creation function: construct, count, and hand out the asked interface.
template <class Object>
HRESULT CreateObject(IUnknown* outer, REFIID riid, void** object) {
    *object = nullptr;
    Object* created = nullptr;
    try {
        created = new Object();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    created->Aggregate(outer);
    IUnknown* inner = created->inner();
    inner->AddRef();
    HRESULT hr = inner->QueryInterface(riid, object);
    inner->Release();
    return hr;
}

}  // namespace tarnix::frame
