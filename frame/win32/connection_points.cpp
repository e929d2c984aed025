/*
 * Answers a host that looks for event sources with valid but empty results: the container hands
 * out an enumerator without items, and a lookup by interface finds nothing. Each enumerator is a
 * separate heap object that frees itself at its last Release.
 */
#include "frame/win32/connection_points.h"

#include <olectl.h>

#include <new>

namespace tarnix::frame {
namespace {

// An enumeration of no connection points.
class EmptyEnumeration final : public IEnumConnectionPoints {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumConnectionPoints)) {
            *object = static_cast<IEnumConnectionPoints*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (!points && count) return E_POINTER;
        // A request for 0 items is fully met, so S_OK; a request for 3 gives S_FALSE with a
        // fetched count of 0.
        return count == 0 ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override { return count == 0 ? S_OK : S_FALSE; }
    STDMETHODIMP Reset() override { return S_OK; }
    STDMETHODIMP Clone(IEnumConnectionPoints** copy) override {
        if (!copy) return E_POINTER;
        *copy = new (std::nothrow) EmptyEnumeration();
        if (!*copy) return E_OUTOFMEMORY;
        (*copy)->AddRef();
        return S_OK;
    }

private:
    // Starts at zero, so the creating code must call AddRef before handing the object out; the
    // caller's one Release then takes it from 1 to 0.
    ULONG refs_ = 0;
};

}  // namespace

STDMETHODIMP EmptyConnectionPoints::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (!points) return E_POINTER;
    *points = new (std::nothrow) EmptyEnumeration();
    // No Boundary wraps this method, so the allocation reports failure as null rather than by an
    // exception.
    if (!*points) return E_OUTOFMEMORY;
    (*points)->AddRef();
    return S_OK;
}

STDMETHODIMP EmptyConnectionPoints::FindConnectionPoint(REFIID, IConnectionPoint** point) {
    if (!point) return E_POINTER;
    *point = nullptr;
    return CONNECT_E_NOCONNECTION;
}

}  // namespace tarnix::frame
