// Shared pieces of the runtime test hosts: COM initialisation, smart pointers, and the
// library loaded both ways (registered, through CoCreateInstance; and by its own file).
#pragma once
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "tarnix_h.h"

namespace host {

// Owns one interface reference.
template <class T>
class Ptr {
public:
    Ptr() = default;
    explicit Ptr(T* raw) : raw_(raw) {}
    Ptr(const Ptr& other) : raw_(other.raw_) {
        if (raw_) raw_->AddRef();
    }
    Ptr& operator=(Ptr other) {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~Ptr() {
        if (raw_) raw_->Release();
    }
    T* operator->() const { return raw_; }
    T* get() const { return raw_; }
    T** out() {
        reset();
        return &raw_;
    }
    void** out_void() { return reinterpret_cast<void**>(out()); }
    void reset() {
        if (raw_) raw_->Release();
        raw_ = nullptr;
    }
    T* detach() {
        T* r = raw_;
        raw_ = nullptr;
        return r;
    }
    explicit operator bool() const { return raw_ != nullptr; }

private:
    T* raw_ = nullptr;
};

// Owns a BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : text_(SysAllocString(text)) {}
    static Bstr FromAnsi(const std::string& text) {
        Bstr out;
        int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
        out.text_ = SysAllocStringLen(nullptr, wide);
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.text_, wide);
        return out;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    ~Bstr() { SysFreeString(text_); }
    BSTR get() const { return text_; }
    BSTR* out() {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    std::string ansi() const {
        if (!text_) return {};
        int n = WideCharToMultiByte(CP_ACP, 0, text_, int(SysStringLen(text_)), nullptr, 0, nullptr, nullptr);
        std::string s(n, '\0');
        WideCharToMultiByte(CP_ACP, 0, text_, int(SysStringLen(text_)), s.data(), n, nullptr, nullptr);
        return s;
    }

private:
    BSTR text_ = nullptr;
};

// An object of a registered class, through the runtime.
template <class T>
Ptr<T> Create(REFCLSID clsid, REFIID iid) {
    Ptr<T> out;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out.out_void());
    return out;
}

inline Ptr<IData> NewData() { return Create<IData>(CLSID_Data, IID_IData); }
inline Ptr<ISerialPort> NewSerialPort() { return Create<ISerialPort>(CLSID_SerialPort, IID_ISerialPort); }
inline Ptr<ICRegData> NewRegData() { return Create<ICRegData>(CLSID_CRegData, IID_ICRegData); }
inline Ptr<IAddFrequencyRange> NewAddFrequencyRange() {
    return Create<IAddFrequencyRange>(CLSID_AddFrequencyRange, IID_IAddFrequencyRange);
}

// Late-bound call by name through IDispatch; args in natural order.
HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* args, UINT count, VARIANT* result);

// The folder of this test host (where the DLL of the same build lies).
std::wstring BuildFolder();

// The library of this build, loaded by its own file (as the runtime does), and its exports.
HMODULE Library();
template <class Fn>
Fn Export(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Library(), name)));
}

// Seconds on the performance counter, for the bench hosts' timings.
double Now();

}  // namespace host
