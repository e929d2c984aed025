// What every call of the C API shares: the calling thread's last error, texts into the
// caller's buffers, and the catch of every exception at the boundary.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "platform/place.h"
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

// The call of the C API the thread is serving, which the trace names beside the place of a
// failure: Guarded sets it around its body.
class ServedCall {
public:
    explicit ServedCall(const char* name);
    ~ServedCall();
    ServedCall(const ServedCall&) = delete;
    ServedCall& operator=(const ServedCall&) = delete;
    static const char* Name();  // null outside every call

private:
    const char* outer_;
};

// Records a failure, tells the trace channel at the place it was first seen (the caller's line
// unless told otherwise), and returns its result.
tarnix_return Fail(tarnix_return result, std::string message, int32_t code = 0, std::string caption = {},
                   int error_number = kErrnoOfCode, platform::Place where = platform::Place::Here());
inline tarnix_return Fail(tarnix_return result, std::string message, int32_t code, std::string caption,
                          platform::Place where) {
    return Fail(result, std::move(message), code, std::move(caption), kErrnoOfCode, where);
}

// The text into buf (size bytes) by the header's rules for texts out; TARNIX_ERR_SIZE when
// it is cut, TARNIX_ERR_ARG when buf is null with a size. CopyText records nothing,
// PutText records the failure as the last error.
tarnix_return CopyText(std::string_view text, char* buf, std::size_t size, std::size_t* length) noexcept;
tarnix_return PutText(std::string_view text, char* buf, std::size_t size, std::size_t* length,
                      platform::Place where = platform::Place::Here());

// An empty text into buf and 0 into *length, for the failures other than TARNIX_ERR_SIZE.
void ClearText(char* buf, std::size_t size, std::size_t* length);

// Runs a call's body: clears the last error first and turns exceptions into results, so
// that none crosses the boundary. An exception is told where it was first seen: the library's
// own failures carry their place (platform/place.h), any other is told at the call's line.
template <typename Body>
tarnix_return Guarded(Body&& body, platform::Place caller = platform::Place::Here()) noexcept {
    const ServedCall served(caller.function);
    try {
        Begin();
        return body();
    } catch (const std::bad_alloc& e) {
        return Fail(TARNIX_ERR_MEM, "Out of memory.", 0, {}, platform::PlaceOf(e, caller));
    } catch (const std::exception& e) {
        return Fail(TARNIX_ERR_FAIL, e.what(), 0, {}, platform::PlaceOf(e, caller));
    } catch (...) {
        return Fail(TARNIX_ERR_FAIL, "Unexpected failure.", 0, {}, caller);
    }
}

}  // namespace tarnix::capi
