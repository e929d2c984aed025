// The automation boundary's owners: strings, arrays and their locks, and interface pointers.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <utility>

#include "platform/unique.h"

namespace tarnix::frame {

// A BSTR until it is handed out.
using Bstr = platform::Unique<platform::ClosedBy<BSTR, &SysFreeString>>;
// An array this side made.
using SafeArray = platform::Unique<platform::ClosedBy<SAFEARRAY*, &SafeArrayDestroy>>;
// An array's data kept in place while a call reads or fills it (SafeArrayAccessData).
using ArrayData = platform::Unique<platform::ClosedBy<SAFEARRAY*, &SafeArrayUnaccessData>>;
// An array kept locked while its elements are read (SafeArrayLock).
using ArrayLock = platform::Unique<platform::ClosedBy<SAFEARRAY*, &SafeArrayUnlock>>;

// One reference to an interface.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(Interface* adopted) : raw_(adopted) {}
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.raw_, nullptr));
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    Interface* get() const { return raw_; }
    Interface* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For calls that hand out a new reference through a pointer.
    Interface** put() {
        reset();
        return &raw_;
    }
    Interface* release() { return std::exchange(raw_, nullptr); }
    void reset(Interface* adopted = nullptr) {
        if (Interface* old = std::exchange(raw_, adopted)) old->Release();
    }

private:
    Interface* raw_ = nullptr;
};

}  // namespace tarnix::frame
