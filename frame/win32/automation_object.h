// The shape every automation object shares: IUnknown with aggregation, IDispatch with the
// registered type library's answers (frame/win32/dispatch.h), creation with the module's
// lock count, and a guard around each method body that keeps exceptions inside the library.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <new>
#include <utility>

#include "frame/win32/boundary.h"
#include "frame/win32/dispatch.h"
#include "frame/win32/module.h"
#include "platform/win32/module_context.h"

namespace tarnix::frame {

// Runs a method body inside the module-state guard: the library's own file gives its
// resources. Out of memory becomes E_OUTOFMEMORY; nothing else escapes either.
template <class Body>
HRESULT Guarded(Body&& body, platform::Place where = platform::Place::Here()) noexcept {
    platform::LibraryContextScope guard;
    return Boundary(std::forward<Body>(body), where);
}

// The same without the module-state guard, for the methods that never reach a resource of
// the library (Counter, GetDecimalSeparator): they stay as cheap as a plain call.
template <class Body>
HRESULT Unguarded(Body&& body, platform::Place where = platform::Place::Here()) noexcept {
    return Boundary(std::forward<Body>(body), where);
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
    HRESULT GuardedHolding(Body&& body, platform::Place where = platform::Place::Here()) noexcept {
        IUnknown* self = controlling();
        self->AddRef();
        const HRESULT hr = Guarded(std::forward<Body>(body), where);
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
            return Boundary([&] {
                if (!object) return E_POINTER;
                *object = (self->aggregated() && IsEqualIID(riid, IID_IUnknown)) ? static_cast<IUnknown*>(this)
                                                                                 : self->Find(riid);
                if (!*object) return E_NOINTERFACE;
                static_cast<IUnknown*>(*object)->AddRef();
                return S_OK;
            });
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
// IDispatch answers as the type information of that interface does.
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
        return Boundary([&] {
            if (!info) return E_POINTER;
            *info = nullptr;
            if (index != 0) return DISP_E_BADINDEX;
            ITypeInfo* found = nullptr;
            HRESULT hr = Module::Instance().TypeInfo(kDescribed, &found);
            if (FAILED(hr)) return hr;
            found->AddRef();
            *info = found;
            return S_OK;
        });
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return Boundary([&] {
            if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
            return DispatchNames(kDescribed, names, count, ids);
        });
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* arg_error) override {
        return Boundary([&] {
            if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
            return DispatchInvoke(kDescribed, static_cast<Interface*>(this), id, flags, params, result, exception,
                                  arg_error);
        });
    }

protected:
    static constexpr Described kDescribed = DescribedBy<Interface>::value;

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
    const HRESULT made = Boundary([&] {
        created = new Object();
        return S_OK;
    });
    if (FAILED(made)) return E_OUTOFMEMORY;  // whatever the constructor threw
    created->Aggregate(outer);
    IUnknown* inner = created->inner();
    inner->AddRef();
    HRESULT hr = inner->QueryInterface(riid, object);
    inner->Release();
    return hr;
}

}  // namespace tarnix::frame
