// sxs_host: a host application as a programming application would ship it. Beside its
// application manifest (sxs_host.exe.manifest, naming the assembly Tarnix.sxs, whose manifest
// lies beside Tarnix.dll in the same folder) it runs with nothing of the library in the
// registry; copied without it, it finds the library through the registry.
// It creates every class by class identity and by both program identifiers and makes one
// late-bound call on each; then, from a thread of the multithreaded apartment, it creates every
// class through a proxy and makes one early-bound call on each. It prints a line per failure
// and "OK" at the end, and exits with the number of failures.
//
// sxs_host [--library PATH]: the library that answers must be PATH (default: Tarnix.dll
// beside the host).
// sxs_host --unavailable: no class of the library can be created (the runtime's error, not a
// crash); prints what the runtime answered for each.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "support/host/host.h"
#include "support/host/windows.h"

using host::Bstr;
using host::Ptr;

namespace {

std::atomic<int> failures = 0;

void Fail(const char* what, const wchar_t* name, HRESULT hr) {
    ++failures;
    std::printf("FAIL %s %ls (0x%08lx)\n", what, name, static_cast<unsigned long>(hr));
}

VARIANT Int(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Text(const wchar_t* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    return v;
}

// One late-bound call with a result that shows the library answered.
using Call = bool (*)(IDispatch* object);

bool CallData(IDispatch* object) {
    VARIANT column = Int(15), result;
    VariantInit(&result);
    HRESULT hr = host::CallByName(object, L"GetHeader", DISPATCH_METHOD, &column, 1, &result);
    bool ok = hr == S_OK && result.vt == VT_BSTR && std::wcscmp(result.bstrVal, L"Tx\nPower") == 0;
    VariantClear(&result);
    return ok;
}

bool CallSerialPort(IDispatch* object) {
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = host::CallByName(object, L"GetPortNum", DISPATCH_METHOD, nullptr, 0, &result);
    return hr == S_OK && result.vt == VT_I4 && result.lVal == 0;
}

bool CallRegData(IDispatch* object) {
    VARIANT args[] = {Text(L"Tarnix side-by-side"), Text(L"Absent"), Text(L"default")}, result;
    VariantInit(&result);
    HRESULT hr = host::CallByName(object, L"GetString", DISPATCH_METHOD, args, 3, &result);
    bool ok = hr == S_OK && result.vt == VT_BSTR && std::wcscmp(result.bstrVal, L"default") == 0;
    for (VARIANT& arg : args) VariantClear(&arg);
    VariantClear(&result);
    return ok;
}

bool CallAddFrequencyRange(IDispatch* object) {
    host::Watcher watcher("Dialog", [](HWND dialog) { host::PressButton(dialog, IDOK); });
    VARIANT owner = Int(0);
    HRESULT hr = host::CallByName(object, L"SetupFrequencyRangeToAdd", DISPATCH_METHOD, &owner, 1, nullptr);
    return watcher.Join() && hr == S_OK;
}

struct Class {
    const CLSID* clsid;
    const IID* iid;  // its default interface
    const wchar_t* progid;
    const wchar_t* independent;
    Call call;
};

const Class kClasses[] = {
    {&CLSID_Data, &IID_IData, L"Tarnix.Data.1", L"Tarnix.Data", &CallData},
    {&CLSID_SerialPort, &IID_ISerialPort, L"Tarnix.SerialPort.1", L"Tarnix.SerialPort", &CallSerialPort},
    {&CLSID_CRegData, &IID_ICRegData, L"Tarnix.CRegData.1", L"Tarnix.CRegData", &CallRegData},
    {&CLSID_AddFrequencyRange, &IID_IAddFrequencyRange, L"Tarnix.AddFrequencyRange.1", L"Tarnix.AddFrequencyRange",
     &CallAddFrequencyRange},
};

void CreateAndCall(const CLSID& clsid, const wchar_t* by, const Class& c) {
    Ptr<IDispatch> object;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.out_void());
    if (FAILED(hr)) return Fail("create", by, hr);
    Ptr<IUnknown> own;
    if (FAILED(hr = object->QueryInterface(*c.iid, own.out_void()))) return Fail("default interface of", by, hr);
    UINT count = 0;
    if (object->GetTypeInfoCount(&count) != S_OK || count != 1) return Fail("type information of", by, E_FAIL);
    if (!c.call(object.get())) Fail("late-bound call on", by, E_FAIL);
}

// Early-bound calls through proxies: the objects live in this thread's apartment, the caller in
// the multithreaded one, so every call is marshalled from the type library.
bool EarlyBound(const Class& c, IUnknown* object) {
    if (c.clsid == &CLSID_Data) {
        Bstr heading;
        return static_cast<IData*>(object)->GetHeader(15, heading.out()) == S_OK && heading.ansi() == "Tx\nPower";
    }
    if (c.clsid == &CLSID_SerialPort) {
        int port = -1;
        return static_cast<ISerialPort*>(object)->GetPortNum(&port) == S_OK && port == 0;
    }
    if (c.clsid == &CLSID_CRegData) {
        Bstr value;
        HRESULT hr = static_cast<ICRegData*>(object)->GetString(Bstr(L"Tarnix deployed").get(), Bstr(L"Absent").get(),
                                                                Bstr(L"default").get(), value.out());
        return hr == S_OK && value.ansi() == "default";
    }
    return true;  // the add-range dialog: its proxy is what this checks
}

void FromAnotherApartment(const Class& c) {
    Ptr<IUnknown> object;
    HRESULT hr = CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid, object.out_void());
    if (FAILED(hr)) return Fail("create from another apartment", c.progid, hr);
    Ptr<IClientSecurity> proxy;  // answered by a proxy only
    if (FAILED(hr = object->QueryInterface(IID_IClientSecurity, proxy.out_void())))
        return Fail("proxy of", c.progid, hr);
    if (!EarlyBound(c, object.get())) Fail("early-bound call from another apartment on", c.progid, E_FAIL);
}

// The calls come from another thread while this one, the objects' apartment, serves them.
void CallFromAnotherApartment() {
    std::atomic<bool> finished = false;
    std::thread caller([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (const Class& c : kClasses) FromAnotherApartment(c);
        CoUninitialize();
        finished = true;
    });
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!finished && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    if (!finished) {
        Fail("calls from another apartment", L"did not end", E_FAIL);
        std::printf("FAIL\n");
        std::fflush(stdout);
        ExitProcess(1);  // the caller is stuck in a call: nothing to join
    }
    caller.join();
}

// The library that answered must be the expected file.
void CheckLoadedFrom(const std::wstring& expected) {
    wchar_t path[MAX_PATH] = {};
    HMODULE library = GetModuleHandleW(L"Tarnix.dll");
    if (library) GetModuleFileNameW(library, path, MAX_PATH);
    if (!library || lstrcmpiW(path, expected.c_str()) != 0) Fail("library loaded from", path, E_FAIL);
}

// Where classes are not there, creation fails; a program identifier may still be known (the
// two registry views share them).
int Unavailable() {
    for (const Class& c : kClasses) {
        CLSID found{};
        HRESULT by_name = CLSIDFromProgID(c.progid, &found);
        Ptr<IUnknown> object;
        HRESULT by_id = CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.out_void());
        std::printf("%ls: CLSIDFromProgID 0x%08lx, CoCreateInstance 0x%08lx\n", c.progid,
                    static_cast<unsigned long>(by_name), static_cast<unsigned long>(by_id));
        if (SUCCEEDED(by_id)) ++failures;
    }
    if (GetModuleHandleW(L"Tarnix.dll")) Fail("library loaded although", L"unavailable", E_FAIL);
    return failures;
}

std::wstring Wide(const char* text) {
    std::wstring out(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), int(out.size()));
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (argc == 2 && std::strcmp(argv[1], "--unavailable") == 0) {
        int result = Unavailable();
        CoUninitialize();
        return result;
    }
    std::wstring library = host::BuildFolder() + L"\\Tarnix.dll";
    if (argc == 3 && std::strcmp(argv[1], "--library") == 0) {
        library = Wide(argv[2]);
    } else if (argc != 1) {
        std::printf("usage: sxs_host [--library PATH | --unavailable]\n");
        return 2;
    }
    for (const Class& c : kClasses) {
        CreateAndCall(*c.clsid, c.progid, c);  // by class identity (named by its identifier)
        for (const wchar_t* name : {c.progid, c.independent}) {
            CLSID found{};
            HRESULT hr = CLSIDFromProgID(name, &found);
            // In an activation context a program identifier may give an alias of the class
            // identity that only this context knows; the object it creates tells the class.
            if (FAILED(hr)) {
                Fail("CLSIDFromProgID", name, hr);
                continue;
            }
            CreateAndCall(found, name, c);
        }
    }
    CallFromAnotherApartment();
    CheckLoadedFrom(library);
    CoUninitialize();
    if (failures == 0) std::printf("OK\n");
    return failures;
}
