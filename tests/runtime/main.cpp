// The runtime test host: GoogleTest under Wine, against the registered library.
#include <gtest/gtest.h>

#include "support/host/host.h"

// Every test runs in a single-threaded apartment, as the library's hosts do.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = RUN_ALL_TESTS();
    CoUninitialize();
    return result;
}
