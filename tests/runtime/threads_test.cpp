// Host threads come and go: what the library keeps for a thread that called it must go with
// the thread. Measured against the same loop over a system object that keeps nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>

#include <functional>
#include <thread>
#include <vector>

#include "support/host/host.h"

namespace {

// Committed private bytes (Wine leaves PrivateUsage at 0).
SIZE_T Committed() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// Runs `job` on `count` host threads, each in an apartment of its own; true when every job
// succeeded. One thread at a time, so each thread's apartment is the library's only user:
// the runtime loads the library for it and frees it again when the apartment ends.
bool OnThreads(int count, const std::function<bool()>& job) {
    constexpr int kAtOnce = 1;
    bool all = true;
    for (int started = 0; started < count; started += kAtOnce) {
        std::vector<std::thread> threads;
        std::vector<char> ok(kAtOnce, 0);
        for (int i = 0; i < kAtOnce && started + i < count; ++i)
            threads.emplace_back([&, i] {
                CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
                ok[i] = job();
                CoUninitialize();
            });
        for (size_t i = 0; i < threads.size(); ++i) {
            threads[i].join();
            all = all && ok[i];
        }
    }
    return all;
}

// The growth of committed memory over `count` threads, after a warm-up that lets one-time
// allocations happen.
SSIZE_T Growth(int count, const std::function<bool()>& job, bool* ok) {
    *ok = OnThreads(64, job);
    const SIZE_T before = Committed();
    *ok = OnThreads(count, job) && *ok;
    return static_cast<SSIZE_T>(Committed()) - static_cast<SSIZE_T>(before);
}

bool CallData() {
    auto data = host::NewData();
    if (!data) return false;
    host::Bstr heading;
    return data->GetHeader(1, heading.out()) == S_OK && !heading.ansi().empty();
}

bool CallDictionary() {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(L"Scripting.Dictionary", &clsid))) return false;
    auto dictionary = host::Create<IDispatch>(clsid, IID_IDispatch);
    if (!dictionary) return false;
    VARIANT count;
    VariantInit(&count);
    return host::CallByName(dictionary.get(), L"Count", DISPATCH_PROPERTYGET, nullptr, 0, &count) == S_OK;
}

TEST(HostThreads, ThousandsOfThreadsLeaveNothingBehind) {
    constexpr int kThreads = 3000;
    bool data_ok = false, dictionary_ok = false;
    const SSIZE_T data = Growth(kThreads, CallData, &data_ok);
    const SSIZE_T dictionary = Growth(kThreads, CallDictionary, &dictionary_ok);
    ASSERT_TRUE(data_ok);
    ASSERT_TRUE(dictionary_ok);
    // A leak of even 300 bytes a thread would show as 1 MB.
    EXPECT_LE(data, dictionary + (1 << 20)) << "library " << data << " bytes, dictionary " << dictionary << " bytes";
    std::printf("committed growth over %d threads: library %lld bytes, dictionary %lld bytes\n", kThreads,
                static_cast<long long>(data), static_cast<long long>(dictionary));
}

}  // namespace
