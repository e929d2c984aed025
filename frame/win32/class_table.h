#pragma once
#include "frame/win32/module.h"

namespace tarnix::frame {
// Data, SerialPort, CRegData, AddFrequencyRange, in that order.
ClassEntry* ClassTable();
int ClassTableSize();
}  // namespace tarnix::frame
