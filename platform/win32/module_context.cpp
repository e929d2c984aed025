/*
 * Keeps each thread's current module in one thread-local slot, which scopes set and put back and
 * resource lookups read. StartModuleContext must run first, since without a slot setting does
 * nothing.
 */
#include "platform/win32/module_context.h"

#include <windows.h>

namespace tarnix::platform {
namespace {
ModuleHandle g_library = nullptr;
// The current module of each thread lives in the slot itself, so a thread costs nothing.
DWORD g_slot = TLS_OUT_OF_INDEXES;

void* Current() { return g_slot == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(g_slot); }
void SetCurrent(void* module) {
    if (g_slot != TLS_OUT_OF_INDEXES) TlsSetValue(g_slot, module);
}
}  // namespace

bool StartModuleContext(ModuleHandle library) {
    g_library = library;
    // A repeated start keeps the slot already allocated and replaces only the library.
    if (g_slot == TLS_OUT_OF_INDEXES) g_slot = TlsAlloc();
    return g_slot != TLS_OUT_OF_INDEXES;
}

void EndModuleContext() {
    if (g_slot != TLS_OUT_OF_INDEXES) TlsFree(g_slot);
    g_slot = TLS_OUT_OF_INDEXES;
}

ModuleHandle ResourceModule() {
    void* current = Current();
    // A thread outside every scope reads null and gets the host's executable.
    return current ? current : GetModuleHandleW(nullptr);
}

LibraryContextScope::LibraryContextScope() : LibraryContextScope(g_library) {}
// The old module is saved before the new one is set, so nested scopes unwind in order.
LibraryContextScope::LibraryContextScope(ModuleHandle module) : previous_(Current()) { SetCurrent(module); }
LibraryContextScope::~LibraryContextScope() { SetCurrent(previous_); }

}  // namespace tarnix::platform
