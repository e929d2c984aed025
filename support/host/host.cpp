/*
 * Calls methods and properties of COM objects by name, loads the library from the folder of the
 * running executable, and reads the performance counter in seconds. The library's path is built
 * from that folder.
 */
#include "support/host/host.h"

#include <algorithm>

#include <vector>

namespace host {

HRESULT CallByName(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* args, UINT count, VARIANT* result) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(args, args + count);  // IDispatch takes arguments last first
    std::reverse(reversed.begin(), reversed.end());
    // A property put must name its new value DISPID_PROPERTYPUT; that value comes last in args, so
    // the reversal puts it first, where the one named argument belongs.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.data(), nullptr, count, 0};
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    EXCEPINFO exception = {};
    UINT arg_error = 0;
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &arg_error);
}

std::wstring BuildFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

HMODULE Library() {
    // Loaded on the first call and kept; a failed load stays null for later calls too.
    static HMODULE module = LoadLibraryW((BuildFolder() + L"\\Tarnix.dll").c_str());
    return module;
}

double Now() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace host
