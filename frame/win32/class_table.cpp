#include "frame/win32/class_table.h"

#include "frame/win32/add_frequency_range.h"
#include "frame/win32/data.h"
#include "frame/win32/reg_data.h"
#include "frame/win32/serial_port.h"
#include "resources/resource.h"

namespace tarnix::frame {
namespace {
ClassEntry g_classes[] = {
    {&CLSID_Data, IDR_DATA, &CreateObject<CData>, nullptr},
    {&CLSID_SerialPort, IDR_SERIALPORT, &CreateObject<CSerialPort>, nullptr},
    {&CLSID_CRegData, IDR_CREGDATA, &CreateObject<CCRegData>, nullptr},
    {&CLSID_AddFrequencyRange, IDR_ADDFREQUENCYRANGE, &CreateObject<CAddFrequencyRange>, nullptr},
};
}  // namespace

ClassEntry* ClassTable() { return g_classes; }
int ClassTableSize() { return static_cast<int>(sizeof g_classes / sizeof g_classes[0]); }

}  // namespace tarnix::frame
