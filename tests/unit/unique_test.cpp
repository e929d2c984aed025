#include "platform/unique.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnix::platform {
namespace {

// A closer that records what it closed, as a device set would.
struct RecordingTraits {
    using Value = int;
    static constexpr int Invalid() { return -1; }
    std::vector<int>* closed = nullptr;
    void Close(int value) const { closed->push_back(value); }
};
using Recorded = Unique<RecordingTraits>;

TEST(Unique, ClosesOnceOnEveryWayOut) {
    std::vector<int> closed;
    {
        Recorded a(3, RecordingTraits{&closed});
        Recorded b(4, RecordingTraits{&closed});
        b.reset(5);  // 4 closed now
        Recorded moved(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(moved.get(), 3);
        Recorded handed(6, RecordingTraits{&closed});
        EXPECT_EQ(handed.release(), 6);  // handed out: never closed here
        *b.put() = 7;                    // 5 closed, 7 taken
    }
    EXPECT_EQ(closed, (std::vector<int>{4, 5, 3, 7}));  // moved before b: reverse order of declaration
}

int g_last_closed = 0;
void CloseNumber(int value) { g_last_closed = value; }

TEST(Unique, PlainFunctionTraitsSkipTheInvalidValue) {
    g_last_closed = 0;
    { Unique<ClosedBy<int, CloseNumber, -1>> none; }
    EXPECT_EQ(g_last_closed, 0);
    { Unique<ClosedBy<int, CloseNumber, -1>> fd(0); }  // 0 is a real descriptor
    EXPECT_EQ(g_last_closed, 0);
    { Unique<ClosedBy<int, CloseNumber, -1>> fd(9); }
    EXPECT_EQ(g_last_closed, 9);
    static_assert(sizeof(Unique<ClosedBy<int, CloseNumber, -1>>) == sizeof(int));
}

}  // namespace
}  // namespace tarnix::platform
