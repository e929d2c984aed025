#include "frame/win32/class_table.h"

#include "frame/win32/add_frequency_range.h"
#include "frame/win32/data.h"
#include "frame/win32/reg_data.h"
#include "frame/win32/serial_port.h"

namespace tarnix::frame {
namespace {
// The rows come from the class table, resources/classes.txt, which also gives the registry
// scripts, the assembly manifest and the installer: class X is served by CX (CRegData by CCRegData).
#define TARNIX_CLASS(name, script) {&CLSID_##name, script, ClassFactory(&CreateObject<C##name>)},
ClassEntry g_classes[] = {
#include "class_table.inc"
};
#undef TARNIX_CLASS
}  // namespace

ClassEntry* ClassTable() { return g_classes; }
int ClassTableSize() { return static_cast<int>(sizeof g_classes / sizeof g_classes[0]); }

}  // namespace tarnix::frame
