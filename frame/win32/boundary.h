// The one guard at the library's edge: every exported function and every method a caller can
// reach through an interface runs inside it, so no C++ exception leaves the library. What it
// catches is told to the trace channel with the name of the function that caught it.
#pragma once
#include <windows.h>

#include <exception>
#include <new>
#include <utility>

#include "platform/trace.h"

namespace tarnix::frame {

// The body's result; E_OUTOFMEMORY when it ran out of memory, E_UNEXPECTED for anything else.
template <class Body>
HRESULT Boundary(Body&& body, const char* where = __builtin_FUNCTION()) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        platform::Trace(where, "out of memory");
        return E_OUTOFMEMORY;
    } catch (const std::exception& error) {
        platform::Trace(where, "exception: %s", error.what());
        return E_UNEXPECTED;
    } catch (...) {
        platform::Trace(where, "unknown exception");
        return E_UNEXPECTED;
    }
}

}  // namespace tarnix::frame
