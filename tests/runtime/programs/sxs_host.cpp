// sxs_host: a host application as a programming application would ship it, with nothing of
// the library in the registry. Its application manifest (sxs_host.exe.manifest beside it)
// names the assembly Tarnix.sxs, whose manifest lies beside Tarnix.dll in the same folder.
// Without arguments the host creates every class by class identity and by both program
// identifiers and makes one late-bound call on each; it prints a line per failure and "OK" at
// the end, and exits with the number of failures.
//
// sxs_host --unavailable: the host's manifest names an assembly that is not there. Expects
// the classes to be unknown (the runtime's error, not a crash) and prints what it got.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/windows.h"

using host::Bstr;
using host::Ptr;

namespace {

int failures = 0;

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

// The library that answered must be the assembly's file beside this host.
void CheckLoadedFromHostFolder() {
    wchar_t path[MAX_PATH] = {};
    HMODULE library = GetModuleHandleW(L"Tarnix.dll");
    if (library) GetModuleFileNameW(library, path, MAX_PATH);
    const std::wstring expected = host::BuildFolder() + L"\\Tarnix.dll";
    if (!library || lstrcmpiW(path, expected.c_str()) != 0) Fail("library loaded from", path, E_FAIL);
}

int Unavailable() {
    for (const Class& c : kClasses) {
        CLSID found{};
        HRESULT by_name = CLSIDFromProgID(c.progid, &found);
        Ptr<IUnknown> object;
        HRESULT by_id = CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.out_void());
        std::printf("%ls: CLSIDFromProgID 0x%08lx, CoCreateInstance 0x%08lx\n", c.progid,
                    static_cast<unsigned long>(by_name), static_cast<unsigned long>(by_id));
        if (SUCCEEDED(by_name) || SUCCEEDED(by_id)) ++failures;
    }
    if (GetModuleHandleW(L"Tarnix.dll")) Fail("library loaded although", L"unavailable", E_FAIL);
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (argc == 2 && std::strcmp(argv[1], "--unavailable") == 0) {
        int result = Unavailable();
        CoUninitialize();
        return result;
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
    CheckLoadedFromHostFolder();
    CoUninitialize();
    if (failures == 0) std::printf("OK\n");
    return failures;
}
