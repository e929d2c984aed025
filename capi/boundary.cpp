#include "capi/boundary.h"

#include <cstring>

namespace tarnix::capi {

LastError& ThreadError() {
    thread_local LastError error;
    return error;
}

void Begin() {
    // Most calls succeed one after another: an error already clear is left as it is.
    LastError& error = ThreadError();
    if (error.code == 0 && error.message.empty() && error.caption.empty()) return;
    error.code = 0;
    error.message.clear();
    error.caption.clear();
}

tarnix_return Fail(tarnix_return result, std::string message, int32_t code, std::string caption) {
    LastError& error = ThreadError();
    error.code = code;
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

tarnix_return PutText(std::string_view text, char* buf, std::size_t size, std::size_t* length) {
    switch (CopyText(text, buf, size, length)) {
        case TARNIX_OK:
            return TARNIX_OK;
        case TARNIX_ERR_SIZE:
            return Fail(TARNIX_ERR_SIZE, "The buffer is too small for the text.");
        default:
            return Fail(TARNIX_ERR_ARG, "No buffer for the text.");
    }
}

}  // namespace tarnix::capi

using tarnix::capi::ThreadError;

extern "C" {

TARNIX_API int32_t tarnix_last_error_code(void) { return ThreadError().code; }

// The readers of the last error do not go through Guarded: they leave it as it is.
TARNIX_API tarnix_return tarnix_last_error_message(char* buf, size_t size, size_t* length) {
    return tarnix::capi::CopyText(ThreadError().message, buf, size, length);
}

TARNIX_API tarnix_return tarnix_last_error_caption(char* buf, size_t size, size_t* length) {
    return tarnix::capi::CopyText(ThreadError().caption, buf, size, length);
}

}  // extern "C"
