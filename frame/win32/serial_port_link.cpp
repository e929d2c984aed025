// ISerialPort: the port connection and cable discovery.
#include "frame/win32/serial_port.h"

namespace tarnix::frame {
namespace {

// OwnCalls casts the handle back to an HWND when the connection logic calls Open or OpenPort
// again, so the window survives the round trip unchanged.
platform::WindowHandle Owner(HWND window) { return reinterpret_cast<platform::WindowHandle>(window); }

// The caller's buffer must be there for every byte it names.
bool MissingBuffer(const unsigned char* buffer, int size) { return buffer == nullptr && size > 0; }

}  // namespace

STDMETHODIMP CSerialPort::WriteCommBytes(unsigned char* lpvBuf, int cbWrite, int DelayMilliSec, int* ret) {
    return GuardedHolding([&] {
        // Checked before the port is touched, so no bytes go out when the count could not be
        // returned. A null buffer passes with a size of 0 or less: null with 0 reaches the link,
        // null with 1 gives E_POINTER.
        if (!ret || MissingBuffer(lpvBuf, cbWrite)) return E_POINTER;
        *ret = Link().WriteCommBytes(lpvBuf, cbWrite, DelayMilliSec);
        return S_OK;
    });
}

// Does the same as WriteCommBytes, down to the link method it calls; a change to one belongs in
// both.
STDMETHODIMP CSerialPort::WriteCommBytesEx(unsigned char* lpvBuf, int cbWrite, int DelayMilliSec, int* ret) {
    return GuardedHolding([&] {
        if (!ret || MissingBuffer(lpvBuf, cbWrite)) return E_POINTER;
        *ret = Link().WriteCommBytes(lpvBuf, cbWrite, DelayMilliSec);
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::FindComPorts(int port, int* retport) {
    // Also entered from the connection logic through OwnCalls, so this guard can run nested inside
    // that of another operation on the same object.
    return Guarded([&] {
        if (!retport) return E_POINTER;
        *retport = Link().FindComPorts(port);
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::ClosePort() {
    // There is no out parameter, and OwnCalls::ClosePort ignores the HRESULT too, so the
    // connection logic gets no outcome from a nested close.
    return Guarded([&] {
        Link().ClosePort();
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::GetCommError(int* err) {
    return Guarded([&] {
        if (!err) return E_POINTER;
        *err = Link().GetCommError();
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::GetPortNum(int* port) {
    return Guarded([&] {
        if (!port) return E_POINTER;
        *port = Link().GetPortNum();
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::SetPortNum(int port) {
    // The number is handed on as it came; no range is checked at this level.
    return Guarded([&] {
        Link().SetPortNum(port);
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::OpenPort(HWND hWnd, ULONG BaudRate, unsigned char Parity, unsigned char ByteSize,
                                   unsigned char StopBits, int* bOpen) {
    return GuardedHolding([&] {
        // Tested first, so that a port is not opened for a caller who could not be told of it. The
        // link's outcome is reduced to an int by Result(), and S_OK is returned whatever that int
        // says.
        if (!bOpen) return E_POINTER;
        *bOpen = Link().OpenPort(Owner(hWnd), BaudRate, Parity, ByteSize, StopBits).Result();
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::Open(HWND hWnd, int* bOpen) {
    return GuardedHolding([&] {
        if (!bOpen) return E_POINTER;
        *bOpen = Link().Open(Owner(hWnd)).Result();
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::ReadComm(unsigned char* lpvBuf, int cbRead, int* ret) {
    return GuardedHolding([&] {
        // As for the writes, a null buffer is refused when cbRead is above 0; the count is what
        // tells the caller how much of the buffer to use.
        if (!ret || MissingBuffer(lpvBuf, cbRead)) return E_POINTER;
        *ret = Link().ReadComm(lpvBuf, cbRead);
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::WriteComm(unsigned char* lpvBuf, int cbWrite, int* ret) {
    return GuardedHolding([&] {
        if (!ret || MissingBuffer(lpvBuf, cbWrite)) return E_POINTER;
        *ret = Link().WriteComm(lpvBuf, cbWrite);
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::PurgeComm() {
    return Guarded([&] {
        Link().PurgeComm();
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::WriteCommByte(unsigned char b, int* ret) {
    return GuardedHolding([&] {
        if (!ret) return E_POINTER;
        *ret = Link().WriteCommByte(b);
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::ReadCommByte(unsigned char* ret) {
    return GuardedHolding([&] {
        // The null test comes ahead of the read, which would otherwise take a byte from the port
        // with nowhere to put it.
        if (!ret) return E_POINTER;
        *ret = Link().ReadCommByte();
        return S_OK;
    });
}

STDMETHODIMP CSerialPort::ValidateIsVarnokCable(HWND hWnd, int* bRet) {
    return GuardedHolding([&] {
        // A missing result pointer ends the call before the link does any work with the window or
        // the port.
        if (!bRet) return E_POINTER;
        *bRet = Link().ValidateIsVarnokCable(Owner(hWnd)).Result();
        return S_OK;
    });
}

}  // namespace tarnix::frame
