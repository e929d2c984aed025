// The built library as a package: it exports the tarnix_* calls alone, under its version
// node, and a program that loads it can unload it again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "include/tarnix/tarnix.h"
#include "support/run_program.h"

namespace {

bool Mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(library) != std::string::npos;
}

TEST(LibraryPackage, ExportsTheCallsAloneUnderItsVersion) {
    const auto run = tarnix::test_support::RunProgram({"/usr/bin/nm", "-D", "--defined-only", TARNIX_LIBRARY},
                                                      tarnix::test_support::EnvironmentWith({"LC_ALL=C"}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream lines(run.out);
    int calls = 0;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        if (std::regex_match(line, std::regex("[0-9a-f]+ A TARNIX_1\\.[0-9]+(@@TARNIX_1\\.[0-9]+)?"))) continue;
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9a-f]+ T tarnix_[a-z0-9_]+@@TARNIX_1\\.[0-9]+")));
        ++calls;
    }
    EXPECT_GT(calls, 50);
}

TEST(LibraryPackage, DlcloseUnloadsIt) {
    ASSERT_FALSE(Mapped(TARNIX_LIBRARY));
    void* library = dlopen(TARNIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_TRUE(Mapped(TARNIX_LIBRARY));
    const auto version = reinterpret_cast<const char* (*)()>(dlsym(library, "tarnix_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), TARNIX_VERSION_STRING);
    // A call that records a thread's last error, so that its thread-local state exists.
    const auto counter = reinterpret_cast<int (*)(const void*, int16_t*)>(dlsym(library, "tarnix_data_counter"));
    ASSERT_NE(counter, nullptr);
    EXPECT_NE(counter(nullptr, nullptr), 0);
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_FALSE(Mapped(TARNIX_LIBRARY));
}

}  // namespace
