// One class factory per row of the class table, as static as the table itself: its reference
// count is constant, and it creates objects plain or aggregated.
#pragma once
#include <windows.h>
#include <ole2.h>

namespace tarnix::frame {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** object);

class ClassFactory final : public IClassFactory {
public:
    explicit constexpr ClassFactory(CreateFunction create) : create_(create) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    // The factory lives as long as the library: references change nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    CreateFunction create_;
};

}  // namespace tarnix::frame
