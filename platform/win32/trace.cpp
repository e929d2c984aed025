/*
 * Asks the environment whether tracing is on, and passes trace lines to the debugger.
 */
#include <windows.h>

#include <cstring>

#include "platform/trace.h"

namespace tarnix::platform {

bool TraceRequested() {
    char value[4] = {};
    const DWORD length = GetEnvironmentVariableA("TARNIX_TRACE", value, sizeof value);
    return length == 1 && value[0] == '1';
}

void WriteTraceLine(const char* line) {
    char text[600];
    // Two of the 600 bytes are kept for newline and terminator, so longer lines are cut to 598.
    const size_t length = strnlen(line, sizeof text - 2);
    std::memcpy(text, line, length);
    text[length] = '\n';
    text[length + 1] = '\0';
    OutputDebugStringA(text);
}

}  // namespace tarnix::platform
