// The connection-point container of Data, SerialPort and AddFrequencyRange: it holds no
// connection point, so no sink can be attached and no event is ever raised.
#pragma once
#include <windows.h>
#include <ocidl.h>

#include "frame/win32/automation_object.h"

namespace tarnix::frame {

class EmptyConnectionPoints : public IConnectionPointContainer {
public:
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
};

// A dual object that also answers IConnectionPointContainer. One set of IUnknown
// methods serves both bases.
template <class Interface, const IID* InterfaceId>
class ConnectableDualObject : public DualObject<Interface, InterfaceId>, public EmptyConnectionPoints {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return this->controlling()->QueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return this->controlling()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return this->controlling()->Release(); }

protected:
    void* Find(REFIID riid) override {
        if (IsEqualIID(riid, IID_IConnectionPointContainer)) return static_cast<IConnectionPointContainer*>(this);
        return DualObject<Interface, InterfaceId>::Find(riid);
    }
};

}  // namespace tarnix::frame
