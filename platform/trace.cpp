#include "platform/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace tarnix::platform {
namespace {

// 0: not asked yet, 1: off, 2: on. Asked once; a race only asks twice.
std::atomic<int> g_state{0};

}  // namespace

bool TraceEnabled() {
    int state = g_state.load(std::memory_order_relaxed);
    if (state == 0) {
        state = TraceRequested() ? 2 : 1;
        g_state.store(state, std::memory_order_relaxed);
    }
    return state == 2;
}

namespace {

void WriteAfter(char (&line)[512], int used, const char* format, va_list args) {
    if (used < 0 || used >= static_cast<int>(sizeof line)) used = 0;
    std::vsnprintf(line + used, sizeof line - used, format, args);
    WriteTraceLine(line);
}

}  // namespace

void Trace(const char* where, const char* format, ...) {
    if (!TraceEnabled()) return;
    char line[512];
    const int used = std::snprintf(line, sizeof line, "tarnix: %s: ", where);
    va_list args;
    va_start(args, format);
    WriteAfter(line, used, format, args);
    va_end(args);
}

void TraceAt(const Place& place, const char* format, ...) {
    if (!TraceEnabled()) return;
    char line[512];
    const int used = std::snprintf(line, sizeof line, "tarnix: %s:%d %s: ", place.file, place.line, place.function);
    va_list args;
    va_start(args, format);
    WriteAfter(line, used, format, args);
    va_end(args);
}

}  // namespace tarnix::platform
