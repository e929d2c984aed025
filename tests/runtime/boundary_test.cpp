// The library's edge: what a body throws becomes a result, and the trace tells the place where
// the failure was first seen (the library's own failures carry theirs; any other is told at the
// line that entered the boundary).
#include "frame/win32/boundary.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnix::platform {

// This host's sink of the trace channel: always on, and every line kept for the tests.
std::vector<std::string>& TracedLines() {
    static std::vector<std::string> lines;
    return lines;
}
bool TraceRequested() { return true; }
void WriteTraceLine(const char* line) { TracedLines().push_back(line); }

}  // namespace tarnix::platform

namespace {

using tarnix::frame::Boundary;
using tarnix::platform::TracedLines;

std::string At(int line) { return "tests/runtime/boundary_test.cpp:" + std::to_string(line) + " "; }

TEST(Boundary, TellsWhereTheFailureWasFirstSeen) {
    int thrown = 0;
    struct Case {
        const char* what;
        HRESULT result;
        const char* told;
        bool located;  // told at the throw, else at the line that entered the boundary
        HRESULT (*body)(int* line);
    } cases[] = {
        {"the library's out of memory", E_OUTOFMEMORY, "out of memory", true,
         [](int* line) -> HRESULT { *line = __LINE__, throw tarnix::platform::OutOfMemory(); }},
        {"the library's failure", E_UNEXPECTED, "exception: a call failed", true,
         [](int* line) -> HRESULT { *line = __LINE__, throw tarnix::platform::Failure("a call failed"); }},
        {"out of memory elsewhere", E_OUTOFMEMORY, "out of memory", false,
         [](int*) -> HRESULT { throw std::bad_alloc(); }},
        {"another exception", E_UNEXPECTED, "exception: bad", false,
         [](int*) -> HRESULT { throw std::runtime_error("bad"); }},
        {"not an exception", E_UNEXPECTED, "unknown exception", false, [](int*) -> HRESULT { throw 42; }},
        {"no failure", S_FALSE, nullptr, false, [](int*) -> HRESULT { return S_FALSE; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TracedLines().clear();
        // clang-format off
        const int entered = __LINE__; const HRESULT hr = Boundary([&] { return c.body(&thrown); });
        // clang-format on
        EXPECT_EQ(hr, c.result);
        if (!c.told) {
            EXPECT_TRUE(TracedLines().empty());
            continue;
        }
        ASSERT_EQ(TracedLines().size(), 1u);
        const std::string& line = TracedLines()[0];
        EXPECT_EQ(line.rfind("tarnix: " + At(c.located ? thrown : entered), 0), 0u) << line;
        EXPECT_NE(line.find(std::string(": ") + c.told), std::string::npos) << line;
    }
}

}  // namespace
