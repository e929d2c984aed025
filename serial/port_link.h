// The port connection of a SerialPort object, its cable check and its port scan. The
// object's state lives with the object; a PortLink is the behaviour over it for one call.
#pragma once
#include <cstdint>
#include <vector>

#include "serial/line_settings.h"
#include "serial/port_state.h"
#include "serial/serial_platform.h"

namespace tarnix::serial {

// Line configuration of an open port.
inline constexpr uint32_t kInputQueue = 8192;
inline constexpr uint32_t kOutputQueue = 2048;

inline constexpr const char* kNoPortOpenText = "No comport is open";
inline constexpr const char* kNoCableFoundText =
    "No Varnok cable has been found connected to the computer serial ports.";

// What the cable check came to.
struct CableOutcome {
    enum Status {
        kNoPortOpen,
        kLinesOn,         // CTS or DSR is on
        kTakenAsPresent,  // the user answered the question yes
        kNoneFound,       // the scan found the cable on no port
        kFound,           // on found_port, opened again there with result `reopened`
    };
    Status status = kNoPortOpen;
    int found_port = 0;
    int reopened = 0;
    int Result() const { return status == kLinesOn || status == kTakenAsPresent ? 1 : status == kFound ? reopened : 0; }
};

class PortLink {
public:
    PortLink(PortState& state, const SerialPlatform& platform, OwnInterface& self)
        : state_(state), platform_(platform), self_(self) {}

    OpenOutcome OpenPort(platform::WindowHandle owner, uint32_t baud_rate, uint8_t parity, uint8_t byte_size,
                         uint8_t stop_bits);
    OpenOutcome Open(platform::WindowHandle owner);
    void ClosePort();
    // Keeps the line settings, and applies them with the flow control to the open port
    // without closing it (DTR and RTS as ReconfigureLine leaves them): the device's code.
    long SetLine(const LineSettings& line, const FlowControl& flow);

    // Buffers are the caller's, of at least `size` bytes; a size below 0 moves nothing.
    int ReadComm(uint8_t* buffer, int size);
    int WriteComm(const uint8_t* data, int size);
    int WriteCommBytes(const uint8_t* data, int size, int delay_milliseconds);
    int WriteCommByte(uint8_t byte);
    uint8_t ReadCommByte();
    void PurgeComm();
    int GetCommError();

    int GetPortNum() const { return state_.port_number; }
    void SetPortNum(int port) { state_.port_number = port; }

    int FindComPorts(int port);
    CableOutcome ValidateIsVarnokCable(platform::WindowHandle owner);
    // The classes of ports first to last, probed together (the object's own open port is
    // held); in port order.
    std::vector<int> ClassifyPorts(int first, int last);

    // For an object that goes away: undoes what ClosePort would, when anything is left to
    // undo (a port still open, or a latency still lowered).
    void Release();

private:
    OpenOutcome Opened(platform::WindowHandle owner);
    // The scan over ports 1 to 98: the lowest port of class 1, or 0.
    int ScanForCable();
    // The calls on the object's port; with no port open they act on nothing and fail. A call
    // that moves bytes lets the port's failure boxes show again.
    long Read(uint8_t* data, uint32_t size, uint32_t* moved);
    long Write(const uint8_t* data, uint32_t size, uint32_t* moved);
    // Whether a failure's box is to be shown: on an open port once, until the boxes may show
    // again; on a closed object every time.
    bool ShowsFailure(ShownFailures::Kind kind, long error);

    PortState& state_;
    SerialPlatform platform_;
    OwnInterface& self_;
};

}  // namespace tarnix::serial
