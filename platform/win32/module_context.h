// Which file's resources a call uses: string tables, dialog templates. Inside a method of the
// library, the library's own file; anywhere else the host's executable. The frame decides which
// calls enter the library's context (its module-state guard); this is the mechanism.
#pragma once

namespace tarnix::platform {

using ModuleHandle = void*;  // an HINSTANCE

// At load: the library's own module, and a thread-local slot for the current context. At unload
// the slot is given back.
bool StartModuleContext(ModuleHandle library);
void EndModuleContext();

// The module whose resources a call on this thread uses.
ModuleHandle ResourceModule();

// Makes the library's module current on this thread for a scope (or `module`, which tests
// use), and restores the previous context on every way out. Scopes nest.
class LibraryContextScope {
public:
    LibraryContextScope();
    explicit LibraryContextScope(ModuleHandle module);
    LibraryContextScope(const LibraryContextScope&) = delete;
    LibraryContextScope& operator=(const LibraryContextScope&) = delete;
    ~LibraryContextScope();

private:
    void* previous_;
};

}  // namespace tarnix::platform
