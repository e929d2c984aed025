// ISerialPort: port selection and the remembered port.
#include "frame/win32/serial_port.h"

namespace tarnix::frame {

STDMETHODIMP CSerialPort::SetupPort(BSTR, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::GetSelectedComPort(BSTR, int*) { return E_NOTIMPL; }

}  // namespace tarnix::frame
