// ISerialPort: the port connection and cable discovery.
#include "frame/win32/serial_port.h"

namespace tarnix::frame {

STDMETHODIMP CSerialPort::WriteCommBytes(unsigned char*, int, int, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::WriteCommBytesEx(unsigned char*, int, int, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::FindComPorts(int, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::ClosePort() { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::GetCommError(int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::GetPortNum(int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::SetPortNum(int) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::OpenPort(HWND, ULONG, unsigned char, unsigned char, unsigned char, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::Open(HWND, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::ReadComm(unsigned char*, int, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::WriteComm(unsigned char*, int, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::PurgeComm() { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::WriteCommByte(unsigned char, int*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::ReadCommByte(unsigned char*) { return E_NOTIMPL; }
STDMETHODIMP CSerialPort::ValidateIsVarnokCable(HWND, int*) { return E_NOTIMPL; }

}  // namespace tarnix::frame
