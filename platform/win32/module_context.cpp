#include "platform/win32/module_context.h"

#include <windows.h>
#include <winternl.h>

namespace tarnix::platform {
namespace {
ModuleHandle g_library = nullptr;
// The current module of each thread lives in the slot itself, so a thread costs nothing.
DWORD g_slot = TLS_OUT_OF_INDEXES;

// Every method passes here twice: the first 64 slots are read and written in the thread's
// own block, as TlsGetValue and TlsSetValue do, without their calls (and without touching
// the caller's last error); the others through them.
constexpr DWORD kThreadBlockSlots = 64;

// The thread's block is read through a segment register at offset 0, which the compiler
// takes for an access to an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void* Current() {
    if (g_slot < kThreadBlockSlots) return NtCurrentTeb()->TlsSlots[g_slot];
    return g_slot == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(g_slot);
}
void SetCurrent(void* module) {
    if (g_slot < kThreadBlockSlots)
        NtCurrentTeb()->TlsSlots[g_slot] = module;
    else if (g_slot != TLS_OUT_OF_INDEXES)
        TlsSetValue(g_slot, module);
}
#pragma GCC diagnostic pop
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
