// The demo host: what a radio programming application does with the library.
#include <cstdio>

#include "support/host/host.h"

// Creates one object of each of the library's four COM classes by its registered name and prints
// whether that worked. A class passes only if the name is found, leads to the expected CLSID and
// the object can be created.
int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int failures = 0;
    struct {
        const char* name;
        const CLSID* clsid;
    } classes[] = {{"Tarnix.Data", &CLSID_Data},
                   {"Tarnix.SerialPort", &CLSID_SerialPort},
                   {"Tarnix.CRegData", &CLSID_CRegData},
                   {"Tarnix.AddFrequencyRange", &CLSID_AddFrequencyRange}};
    std::printf("Tarnix demo host\n\n");
    for (const auto& c : classes) {
        wchar_t progid[64];
        MultiByteToWideChar(CP_ACP, 0, c.name, -1, progid, 64);
        CLSID clsid{};
        HRESULT found = CLSIDFromProgID(progid, &clsid);
        host::Ptr<IDispatch> object;
        HRESULT created = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.out_void());
        bool ok = SUCCEEDED(found) && SUCCEEDED(created) && IsEqualCLSID(clsid, *c.clsid);
        std::printf("  %-26s %s\n", c.name, ok ? "created" : "FAILED");
        failures += ok ? 0 : 1;
    }
    CoUninitialize();
    // The exit code is the number of classes that failed, so 0 means all four were created.
    return failures;
}
