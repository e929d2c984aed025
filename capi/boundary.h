// What every call of the C API shares: the calling thread's last error, texts into the
// caller's buffers, and the catch of every exception at the boundary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "platform/trace.h"
#include "tarnix/tarnix.h"

namespace tarnix::capi {

struct LastError {
    int32_t code = 0;
    int error_number = 0;  // the errno behind the code, 0 when no system call failed
    std::string message;
    std::string caption;
};

// The calling thread's last error.
LastError& ThreadError();

// Clears the last error: every call starts with it.
void Begin();

// Passed as Fail's error_number: the errno the platform kept with `code` in this call.
inline constexpr int kErrnoOfCode = -1;

// Records a failure, tells the trace channel, and returns its result.
tarnix_return Fail(tarnix_return result, std::string message, int32_t code = 0, std::string caption = {},
                   int error_number = kErrnoOfCode);

// The text into buf (size bytes) by the header's rules for texts out; TARNIX_ERR_SIZE when
// it is cut, TARNIX_ERR_ARG when buf is null with a size. CopyText records nothing,
// PutText records the failure as the last error.
tarnix_return CopyText(std::string_view text, char* buf, std::size_t size, std::size_t* length) noexcept;
tarnix_return PutText(std::string_view text, char* buf, std::size_t size, std::size_t* length);

// An empty text into buf and 0 into *length, for the failures other than TARNIX_ERR_SIZE.
void ClearText(char* buf, std::size_t size, std::size_t* length);

// Runs a call's body: clears the last error first and turns exceptions into results, so
// that none crosses the boundary.
template <typename Body>
tarnix_return Guarded(Body&& body) noexcept {
    try {
        Begin();
        return body();
    } catch (const std::bad_alloc&) {
        platform::Trace("capi", "out of memory");
        return Fail(TARNIX_ERR_MEM, "Out of memory.");
    } catch (const std::exception& e) {
        platform::Trace("capi", "exception: %s", e.what());
        return Fail(TARNIX_ERR_FAIL, e.what());
    } catch (...) {
        platform::Trace("capi", "unknown exception");
        return Fail(TARNIX_ERR_FAIL, "Unexpected failure.");
    }
}

}  // namespace tarnix::capi
