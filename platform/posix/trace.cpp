/*
 * Switches tracing on only when TARNIX_TRACE is exactly "1", and writes trace lines to standard
 * error.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/trace.h"

namespace tarnix::platform {

bool TraceRequested() {
    const char* value = std::getenv("TARNIX_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void WriteTraceLine(const char* line) { std::fprintf(stderr, "%s\n", line); }

}  // namespace tarnix::platform
