// What a host pays for Data and CRegData beside the floor it sees in the same process: the
// runtime's own dictionary created through its class factory, RegQueryValueEx on an open
// key, a fresh BSTR of the same text. The two sides of each row take turns, and each ratio
// is the median of its turns, so that the machine's load falls on both.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/host/host.h"

#include <psapi.h>

namespace {

using host::Now;

// Takes its own copy, so sorting leaves the caller's turns in the order they were measured. The
// nine turns of Compare give index 4, the true middle; an even count would give the upper of the
// two middle values. The vector must hold at least one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ns per call over a batch grown until it takes about 20 ms.
double Turn(const std::function<void()>& call) {
    // Only the last batch counts; the shorter ones before it serve as warm-up. A call of 100 ns
    // passes 20 ms at a batch of 262144, which takes about 26 ms.
    for (long batch = 16;; batch *= 2) {
        const double start = Now();
        for (long i = 0; i < batch; ++i) call();
        const double elapsed = Now() - start;
        // Now counts in seconds, hence the factor 1e9. The second condition ends the doubling for
        // calls too short to fill 20 ms: the largest batch is 2^25, which still fits a 32-bit
        // long.
        if (elapsed > 0.02 || batch > (1L << 24)) return elapsed / static_cast<double>(batch) * 1e9;
    }
}

// Both callables run many thousands of times, so each must give back whatever it creates. The goal
// is only printed, not checked.
void Compare(const char* what, const std::function<void()>& ours, const char* anchor,
             const std::function<void()>& floor, const char* goal) {
    std::vector<double> our_ns, floor_ns, ratios;
    for (int turn = 0; turn < 9; ++turn) {
        our_ns.push_back(Turn(ours));
        floor_ns.push_back(Turn(floor));
        ratios.push_back(our_ns.back() / floor_ns.back());
    }
    // The last figure is the median of the per-turn ratios and need not equal the quotient of the
    // two medians printed beside it. Turns of 100, 200, 300 against 100, 100, 300 have medians 200
    // and 100, yet their median ratio is 1.
    std::printf("  %-40s %9.1f ns   %-36s %9.1f ns   %6.2fx  (goal %s)\n", what, Median(our_ns), anchor,
                Median(floor_ns), Median(ratios), goal);
}

SIZE_T Committed() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;  // Wine leaves PrivateUsage at 0
}

// Committed bytes per object while many are held.
double HeldBytes(IClassFactory* factory, REFIID iid) {
    constexpr int kObjects = 4000;
    // Allocated before the first reading, so that the array of pointers is not counted as part of
    // the objects. The null entries let the release loop pass over an object that was not created.
    std::vector<IUnknown*> held(kObjects, nullptr);
    IUnknown* warm = nullptr;  // the first object builds what every object shares
    factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&warm));
    const SIZE_T before = Committed();
    for (IUnknown*& object : held) factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    // Read while all the objects are still held. A growth of 2048000 bytes over the 4000 objects
    // would be 512 bytes each.
    const SIZE_T after = Committed();
    for (IUnknown* object : held)
        if (object) object->Release();
    if (warm) warm->Release();
    return static_cast<double>(after - before) / kObjects;
}

// Gives an empty pointer when the ProgID is not registered or its class object cannot be had; main
// tests for that. COM must already be initialized on the thread. Holding the factory keeps the
// registry lookup out of the timed creations.
host::Ptr<IClassFactory> FactoryOf(const wchar_t* progid) {
    host::Ptr<IClassFactory> factory;
    CLSID clsid;
    if (SUCCEEDED(CLSIDFromProgID(progid, &clsid)))
        CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.out_void());
    return factory;
}

void Release(IUnknown* object) {
    if (object) object->Release();
}

}  // namespace

int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block ends before CoUninitialize, so that the interface pointers declared in
        // it are gone while COM is still up.
        host::Ptr<IClassFactory> data_factory = FactoryOf(L"Tarnix.Data");
        host::Ptr<IClassFactory> dictionary_factory = FactoryOf(L"Scripting.Dictionary");
        host::Ptr<ICRegData> settings = host::NewRegData();
        host::Ptr<IData> data = host::NewData();
        if (!data_factory || !dictionary_factory || !settings || !data) {
            std::printf("Tarnix.Data, Tarnix.CRegData or Scripting.Dictionary is not available\n");
            return 1;
        }
        std::printf("Near the floor, Tarnix.dll (%d-bit):\n", static_cast<int>(sizeof(void*) * 8));

        Compare(
            "Data through its class factory",
            [&] {
                // Starts from null at each call, so a failed creation leaves Release nothing to
                // do. The row thus times creation and destruction together, on both sides.
                IUnknown* object = nullptr;
                data_factory->CreateInstance(nullptr, IID_IData, reinterpret_cast<void**>(&object));
                Release(object);
            },
            "Dictionary through its factory",
            [&] {
                IUnknown* object = nullptr;
                dictionary_factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object));
                Release(object);
            },
            "at most 1.0x");

        const double data_bytes = HeldBytes(data_factory.get(), IID_IData);
        const double dictionary_bytes = HeldBytes(dictionary_factory.get(), IID_IDispatch);
        // A dictionary figure of zero, when the committed size did not grow, prints a ratio of
        // 0.00 instead of dividing by it.
        std::printf("  %-40s %9.0f B    %-36s %9.0f B    %6.2fx  (goal at most 512 B)\n", "One held Data object",
                    data_bytes, "one held Dictionary", dictionary_bytes,
                    dictionary_bytes > 0 ? data_bytes / dictionary_bytes : 0.0);

        // A value in the bench's own radio, read through the object and straight from its key.
        const wchar_t* radio = L"Tarnix Bench";
        host::Bstr radio_name(radio), setting(L"LastFile"), stored(L"C:\\Radios\\bank1.dat");
        // Must come before the key is opened below: this write puts the value where both sides of
        // the row read it.
        settings->SetString(radio_name.get(), setting.get(), stored.get());
        HKEY key = nullptr;
        // Opened once, outside the timed calls, so that the floor is the query alone.
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Varnok\\Tarnix Bench\\Settings", 0, KEY_QUERY_VALUE, &key);
        Compare(
            "CRegData.GetString",
            [&] {
                BSTR value = nullptr;
                settings->GetString(radio_name.get(), setting.get(), nullptr, &value);
                SysFreeString(value);
            },
            "RegQueryValueEx on an open key",
            [&] {
                wchar_t buffer[256];
                // The call overwrites size with the length of the value, so it is set again to the
                // full 512 bytes each time.
                DWORD size = sizeof buffer;
                RegQueryValueExW(key, L"LastFile", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
            },
            "at most 1.5x");
        // Both sides of the row need the key, so it is closed and the bench's tree deleted only
        // after Compare returns.
        RegCloseKey(key);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Varnok\\Tarnix Bench");

        Compare(
            "ConvertFrequencyToText(146520000, 3)",
            [&] {
                BSTR text = nullptr;
                data->ConvertFrequencyToText(146520000, 3, '.', &text);
                SysFreeString(text);
            },
            "a fresh BSTR of \"146.520\"", [&] { SysFreeString(SysAllocString(L"146.520")); }, "at most 2x");

        // Nothing is ever added to this dictionary, so Exists looks for a key that is absent.
        host::Ptr<IDispatch> dictionary;
        dictionary_factory->CreateInstance(nullptr, IID_IDispatch, dictionary.out_void());
        host::Bstr key_text(L"Mid-H");
        VARIANT name;
        V_VT(&name) = VT_BSTR;
        // The VARIANT only borrows the string that key_text owns. It must not be cleared, or the
        // string would be freed twice.
        V_BSTR(&name) = key_text.get();
        DISPID exists = DISPID_UNKNOWN;
        LPOLESTR exists_name = const_cast<LPOLESTR>(L"Exists");
        // The name is resolved to its DISPID once, so that the timed call is Invoke alone.
        dictionary->GetIDsOfNames(IID_NULL, &exists_name, 1, LOCALE_USER_DEFAULT, &exists);
        Compare(
            "early-bound TranslateKey(\"Mid-H\", 11)",
            [&] {
                int code = 0;
                data->TranslateKey(key_text.get(), 11, &code);
            },
            "Dictionary.Exists(\"Mid-H\")",
            [&] {
                // One positional argument and no named ones. The Boolean that Exists returns owns
                // no memory, so result needs no VariantClear.
                DISPPARAMS params = {&name, nullptr, 1, 0};
                VARIANT result;
                VariantInit(&result);
                dictionary->Invoke(exists, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                                   nullptr);
            },
            "at most 0.12x");
    }
    CoUninitialize();
    return 0;
}
