// SerialPort: the port connection, cable discovery and port selection.
#pragma once
#include "frame/win32/connection_points.h"
#include "serial/port_link.h"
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
    // The calls one operation makes to others of the same object: through ISerialPort.
    class OwnCalls final : public serial::OwnInterface {
    public:
        explicit OwnCalls(ISerialPort* self) : self_(self) {}
        serial::OpenOutcome Open(platform::WindowHandle owner) override;
        int OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                     uint8_t stop_bits) override;
        void ClosePort() override;
        int GetCommError() override;
        void SetPortNum(int port) override;

    private:
        ISerialPort* self_;
    };

    // The connection logic over this object's state and the system's serial ports,
    // registry, user interface and clock.
    serial::PortLink Link();

    serial::PortState state_;  // port number, line settings, handle, latency
    OwnCalls own_{static_cast<ISerialPort*>(this)};
};

}  // namespace tarnix::frame
