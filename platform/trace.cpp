/*
 * Formats each diagnostic into a fixed buffer and hands it to the platform's sink, after a switch
 * that is looked up once and then cached.
 */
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

void Trace(const char* where, const char* format, ...) {
    if (!TraceEnabled()) return;
    char line[512];
    int used = std::snprintf(line, sizeof line, "tarnix: %s: ", where);
    // A failed or cut prefix is dropped and the message starts at 0, so the size left for it stays
    // between 1 and 512.
    if (used < 0 || used >= static_cast<int>(sizeof line)) used = 0;
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + used, sizeof line - used, format, args);
    va_end(args);
    WriteTraceLine(line);
}

}  // namespace tarnix::platform
