// The library's diagnostic channel: every refusal at a boundary and every configuration step
// that the system turned down is told here. Silent unless the environment has TARNIX_TRACE=1;
// then each line goes to standard error (Linux) or to the debugger (Windows, OutputDebugString).
#pragma once
#include "platform/place.h"

namespace tarnix::platform {

// One line "tarnix: <where>: <what>". Costs one load when tracing is off.
void Trace(const char* where, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One line "tarnix: <file>:<line> <function>: <what>", for a failure at that place.
void TraceAt(const Place& place, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool TraceEnabled();

// Each platform's sink and switch.
void WriteTraceLine(const char* line);
bool TraceRequested();

}  // namespace tarnix::platform
