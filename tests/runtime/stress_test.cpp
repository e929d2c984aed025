// Many objects through the class factories of the real DLL: every object goes again, the
// library can unload once the factories are released, and the process holds no more memory
// and no more handles than before.
#include <gtest/gtest.h>

#include "support/host/host.h"
// After windows.h, which it needs.
#include <psapi.h>

namespace {

using host::Ptr;
using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT(WINAPI*)();

using host::Export;
using host::Library;

// Committed private bytes: Wine leaves PrivateUsage at 0 and counts them in PagefileUsage.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

DWORD Handles() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

constexpr int kCycles = 100000;
// A leak of 16 bytes per object would show as 1.6 MB.
constexpr SIZE_T kMemorySlack = 1024 * 1024;

TEST(Stress, ObjectsOfEveryClassComeAndGoThroughTheirFactories) {
    const struct {
        const char* name;
        const CLSID* clsid;
        const IID* iid;
    } classes[] = {
        {"Data", &CLSID_Data, &IID_IData},
        {"SerialPort", &CLSID_SerialPort, &IID_ISerialPort},
        {"CRegData", &CLSID_CRegData, &IID_ICRegData},
        {"AddFrequencyRange", &CLSID_AddFrequencyRange, &IID_IAddFrequencyRange},
    };
    auto get = Export<GetClassObjectFn>("DllGetClassObject");
    auto can_unload = Export<CanUnloadFn>("DllCanUnloadNow");
    ASSERT_TRUE(get && can_unload);
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        {
            Ptr<IClassFactory> factory;
            ASSERT_EQ(get(*c.clsid, IID_IClassFactory, factory.out_void()), S_OK);
            int failures = 0;
            auto cycles = [&](int count) {
                for (int i = 0; i < count; ++i) {
                    IUnknown* object = nullptr;
                    if (factory->CreateInstance(nullptr, *c.iid, reinterpret_cast<void**>(&object)) != S_OK ||
                        !object) {
                        ++failures;
                        continue;
                    }
                    if (object->Release() != 0) ++failures;
                }
            };
            cycles(1000);  // the heap and the library's first-use state settle
            const SIZE_T memory = PrivateBytes();
            const DWORD handles = Handles();
            cycles(kCycles);
            EXPECT_EQ(failures, 0);
            EXPECT_LE(PrivateBytes(), memory + kMemorySlack) << "before: " << memory;
            EXPECT_EQ(Handles(), handles);
        }
        EXPECT_EQ(can_unload(), S_OK);
    }
}

}  // namespace
