// One class factory per class; it creates objects plain or aggregated.
#pragma once
#include "frame/win32/module.h"

namespace tarnix::frame {

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(CreateFunction create) : create_(create) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~ClassFactory() = default;
    CreateFunction create_;
    volatile LONG refs_ = 1;  // the class table's reference
};

}  // namespace tarnix::frame
