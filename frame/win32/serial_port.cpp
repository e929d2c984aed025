#include "frame/win32/serial_port.h"

namespace tarnix::frame {

CSerialPort::CSerialPort() = default;
CSerialPort::~CSerialPort() = default;

}  // namespace tarnix::frame
