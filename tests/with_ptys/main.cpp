// The pty tests need the lines library in their own process: a run by hand (without it)
// starts again with it preloaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, TARNIX_CABLE_LINES)) {
        std::string list = TARNIX_CABLE_LINES;
        if (preload && *preload) list += std::string(":") + preload;
        setenv("LD_PRELOAD", list.c_str(), 1);
        // The sanitizers' runtime would otherwise insist on coming first.
        std::string asan = "verify_asan_link_order=0";
        if (const char* options = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + options;
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        execv("/proc/self/exe", argv);
        return 127;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
