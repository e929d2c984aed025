// The one guard at the library's edge: every exported function and every method a caller can
// reach through an interface runs inside it, so no C++ exception leaves the library. What it
// catches is told to the trace channel at the place where it was first seen: the library's own
// failures carry theirs (platform/place.h); any other is told at the caller's line.
#pragma once
#include <windows.h>

#include <exception>
#include <new>
#include <utility>

#include "platform/trace.h"

namespace tarnix::frame {

// The body's result; E_OUTOFMEMORY when it ran out of memory, E_UNEXPECTED for anything else.
template <class Body>
HRESULT Boundary(Body&& body, platform::Place caller = platform::Place::Here()) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc& error) {
        platform::TraceAt(platform::PlaceOf(error, caller), "out of memory");
        return E_OUTOFMEMORY;
    } catch (const std::exception& error) {
        platform::TraceAt(platform::PlaceOf(error, caller), "exception: %s", error.what());
        return E_UNEXPECTED;
    } catch (...) {
        platform::TraceAt(caller, "unknown exception");
        return E_UNEXPECTED;
    }
}

}  // namespace tarnix::frame
