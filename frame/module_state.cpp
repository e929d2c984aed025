/*
 * Keeps one library module for the process and one current module per thread; a guard saves the
 * thread's module and puts it back when destroyed, so guards can nest.
 */
#include "frame/module_state.h"

namespace tarnix::frame {
namespace {
ModuleHandle g_library = nullptr;
thread_local ModuleHandle t_current = nullptr;
}  // namespace

void SetLibraryModule(ModuleHandle module) { g_library = module; }
ModuleHandle LibraryModule() { return g_library; }
ModuleHandle CurrentModule() { return t_current; }

ModuleStateGuard::ModuleStateGuard() : ModuleStateGuard(g_library) {}
ModuleStateGuard::ModuleStateGuard(ModuleHandle module) : previous_(t_current) { t_current = module; }
ModuleStateGuard::~ModuleStateGuard() { t_current = previous_; }

}  // namespace tarnix::frame
