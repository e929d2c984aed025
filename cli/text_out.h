// Calls of the C API that write a text into a buffer, made into std::string.
#pragma once
#include <cstddef>
#include <string>

#include "tarnix/tarnix.h"

namespace tarnix::cli {

// Calls fill(buf, size, &length) with a buffer that grows until the text fits. The result
// of the last call goes to *result.
template <typename Fill>
std::string TextOut(Fill fill, tarnix_return* result = nullptr) {
    std::string text(64, '\0');
    std::size_t length = 0;
    tarnix_return r = fill(text.data(), text.size(), &length);
    if (r == TARNIX_ERR_SIZE) {
        text.assign(length + 1, '\0');
        r = fill(text.data(), text.size(), &length);
    }
    if (result) *result = r;
    text.resize(r == TARNIX_OK ? length : 0);
    return text;
}

}  // namespace tarnix::cli
