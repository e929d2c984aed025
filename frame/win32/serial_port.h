// SerialPort: the port connection, cable discovery and port selection.
#pragma once
#include "frame/win32/connection_points.h"
#include "serial/port_state.h"
#include "tarnix_h.h"

namespace tarnix::frame {

class CSerialPort final : public ConnectableDualObject<ISerialPort, &IID_ISerialPort> {
public:
    CSerialPort();
    ~CSerialPort() override;

    // Port selection (serial_port_select.cpp).
    STDMETHODIMP SetupPort(BSTR sRegistrySetting, int* port) override;
    STDMETHODIMP GetSelectedComPort(BSTR sRegistrySetting, int* port) override;

    // Port connection and cable discovery (serial_port_link.cpp).
    STDMETHODIMP WriteCommBytes(unsigned char* lpvBuf, int cbWrite, int DelayMilliSec, int* ret) override;
    STDMETHODIMP WriteCommBytesEx(unsigned char* lpvBuf, int cbWrite, int DelayMilliSec, int* ret) override;
    STDMETHODIMP FindComPorts(int port, int* retport) override;
    STDMETHODIMP ClosePort() override;
    STDMETHODIMP GetCommError(int* err) override;
    STDMETHODIMP GetPortNum(int* port) override;
    STDMETHODIMP SetPortNum(int port) override;
    STDMETHODIMP OpenPort(HWND hWnd, ULONG BaudRate, unsigned char Parity, unsigned char ByteSize,
                          unsigned char StopBits, int* bOpen) override;
    STDMETHODIMP Open(HWND hWnd, int* bOpen) override;
    STDMETHODIMP ReadComm(unsigned char* lpvBuf, int cbRead, int* ret) override;
    STDMETHODIMP WriteComm(unsigned char* lpvBuf, int cbWrite, int* ret) override;
    STDMETHODIMP PurgeComm() override;
    STDMETHODIMP WriteCommByte(unsigned char b, int* ret) override;
    STDMETHODIMP ReadCommByte(unsigned char* ret) override;
    STDMETHODIMP ValidateIsVarnokCable(HWND hWnd, int* bRet) override;

private:
    serial::PortState m_state;  // port number, line settings, handle, latency
};

}  // namespace tarnix::frame
