#include "capi/boundary.h"

#include <pthread.h>

#include <cstring>
#include <new>

#include "platform/posix/system_error.h"

namespace tarnix::capi {
namespace {

// Each thread's last error is freed when the thread ends. A thread_local object with a
// destructor would do that too, but would keep the library loaded after dlclose for as long
// as any thread that called it lives; a key is given up when the library is unloaded (the
// errors of threads still running are then left behind).
struct ErrorKey {
    pthread_key_t key{};
    bool made = pthread_key_create(&key, [](void* error) { delete static_cast<LastError*>(error); }) == 0;
    ~ErrorKey() {
        if (made) pthread_key_delete(key);
    }
};

ErrorKey& Key() {
    static ErrorKey key;
    return key;
}

thread_local const char* t_served = nullptr;  // trivially destroyed, as the error's pointer

}  // namespace

ServedCall::ServedCall(const char* name) : outer_(t_served) { t_served = name; }
ServedCall::~ServedCall() { t_served = outer_; }
const char* ServedCall::Name() { return t_served; }

LastError& ThreadError() {
    thread_local LastError* error = nullptr;  // trivially destroyed: nothing runs at thread exit
    if (error) return *error;
    error = new (std::nothrow) LastError;
    if (!error) {
        static LastError out_of_memory;  // shared, for the threads that could not get their own
        return out_of_memory;
    }
    if (Key().made) pthread_setspecific(Key().key, error);
    return *error;
}

void Begin() {
    platform::ForgetFailure();
    // Most calls succeed one after another: an error already clear is left as it is.
    LastError& error = ThreadError();
    if (error.code == 0 && error.error_number == 0 && error.message.empty() && error.caption.empty()) return;
    error.code = 0;
    error.error_number = 0;
    error.message.clear();
    error.caption.clear();
}

tarnix_return Fail(tarnix_return result, std::string message, int32_t code, std::string caption, int error_number,
                   platform::Place where) {
    if (error_number == kErrnoOfCode) error_number = platform::ErrnoBehind(code);
    if (ServedCall::Name()) where.function = ServedCall::Name();
    if (error_number != 0)
        platform::TraceAt(where, "result %d, code %d, errno %d: %s", static_cast<int>(result), static_cast<int>(code),
                          error_number, message.c_str());
    else
        platform::TraceAt(where, "result %d, code %d: %s", static_cast<int>(result), static_cast<int>(code),
                          message.c_str());
    LastError& error = ThreadError();
    error.code = code;
    error.error_number = error_number;
    error.message = std::move(message);
    error.caption = std::move(caption);
    return result;
}

void ClearText(char* buf, std::size_t size, std::size_t* length) {
    if (buf && size > 0) buf[0] = '\0';
    if (length) *length = 0;
}

tarnix_return CopyText(std::string_view text, char* buf, std::size_t size, std::size_t* length) noexcept {
    if (!buf && size > 0) {
        if (length) *length = 0;
        return TARNIX_ERR_ARG;
    }
    if (length) *length = text.size();
    if (size == 0) return text.empty() ? TARNIX_OK : TARNIX_ERR_SIZE;
    const std::size_t copied = text.size() < size ? text.size() : size - 1;
    std::memcpy(buf, text.data(), copied);
    buf[copied] = '\0';
    return copied < text.size() ? TARNIX_ERR_SIZE : TARNIX_OK;
}

tarnix_return PutText(std::string_view text, char* buf, std::size_t size, std::size_t* length, platform::Place where) {
    switch (CopyText(text, buf, size, length)) {
        case TARNIX_OK:
            return TARNIX_OK;
        case TARNIX_ERR_SIZE:
            try {
                return Fail(TARNIX_ERR_SIZE, "The buffer is too small for the text.", 0, {}, where);
            } catch (const std::bad_alloc&) {
                // Out of memory is a failure of its own, which leaves the empty text.
                ClearText(buf, size, length);
                throw;
            }
        default:
            return Fail(TARNIX_ERR_ARG, "No buffer for the text.", 0, {}, where);
    }
}

}  // namespace tarnix::capi

using tarnix::capi::ThreadError;

extern "C" {

TARNIX_API int32_t tarnix_last_error_code(void) { return ThreadError().code; }

TARNIX_API int tarnix_last_error_errno(void) { return ThreadError().error_number; }

// The readers of the last error do not go through Guarded: they leave it as it is.
TARNIX_API tarnix_return tarnix_last_error_message(char* buf, size_t size, size_t* length) {
    return tarnix::capi::CopyText(ThreadError().message, buf, size, length);
}

TARNIX_API tarnix_return tarnix_last_error_caption(char* buf, size_t size, size_t* length) {
    return tarnix::capi::CopyText(ThreadError().caption, buf, size, length);
}

}  // extern "C"
