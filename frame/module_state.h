// The module-state guard: while it lives, resources come from the library's own file.
// Each thread has its own current module; the guard restores the previous one on every
// way out of the method that holds it.
#pragma once

namespace tarnix::frame {

using ModuleHandle = void*;  // an HINSTANCE; null stands for the host's own module

// The library's module handle, set once at load.
void SetLibraryModule(ModuleHandle module);
ModuleHandle LibraryModule();

// The module whose resources are current on this thread.
ModuleHandle CurrentModule();

class ModuleStateGuard {
public:
    ModuleStateGuard();
    explicit ModuleStateGuard(ModuleHandle module);
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;
    ~ModuleStateGuard();

private:
    ModuleHandle previous_;
};

}  // namespace tarnix::frame
