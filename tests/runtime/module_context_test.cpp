// The module context on the real thread-local storage: the mechanism of the library's guard,
// linked into this host and tested here on its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/win32/module_context.h"

namespace tarnix::platform {
namespace {

TEST(ModuleContext, SwitchesAndRestoresOnEveryWayOut) {
    int library = 0, other = 0;
    ASSERT_TRUE(StartModuleContext(&library));
    void* const host = GetModuleHandleW(nullptr);
    EXPECT_EQ(ResourceModule(), host) << "outside every scope: the host's own module";
    {
        LibraryContextScope other_context(&other);
        ASSERT_EQ(ResourceModule(), &other);
        try {
            LibraryContextScope scope;
            EXPECT_EQ(ResourceModule(), &library);
            {
                LibraryContextScope nested;
                EXPECT_EQ(ResourceModule(), &library);
            }
            EXPECT_EQ(ResourceModule(), &library);
            void* on_another_thread = nullptr;
            std::thread([&] { on_another_thread = ResourceModule(); }).join();
            EXPECT_EQ(on_another_thread, host) << "each thread has its own context";
            throw 1;
        } catch (int) {
        }
        EXPECT_EQ(ResourceModule(), &other);
    }
    EXPECT_EQ(ResourceModule(), host);
    EndModuleContext();
}

}  // namespace
}  // namespace tarnix::platform
