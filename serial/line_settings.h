// The line of every port the library opens: the object's own at its settings, and the
// probe's at 9600 baud.
#pragma once
#include <cstdint>

#include "platform/serial_device.h"

namespace tarnix::serial {

struct LineSettings {
    uint32_t baud_rate = 9600;
    uint8_t byte_size = 8;
    uint8_t parity = 0;  // the DCB code: 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stop_bits = 2;
    bool parity_check = false;  // fParity: the probe checks even without parity, the link only with it
};

// Binary transfers, DTR and RTS on, no flow control of any kind, no null stripping, no abort
// on error. What the driver holds besides (fTXContinueOnXoff, fErrorChar, the special
// characters and the flow limits) stays as it was.
void ApplyLine(platform::CommState& state, const LineSettings& line);

// Flow control that programs may ask for beyond the library's own line.
struct FlowControl {
    bool xon_xoff = false;  // fOutX and fInX
    bool rts_cts = false;   // fOutxCtsFlow, RTS under handshake
    bool dsr_dtr = false;   // fOutxDsrFlow, DTR under handshake
};

// New line settings and flow control for a port that stays open: DTR and RTS keep what they
// are, unless a handshake takes the line over, or gives it back (on).
void ReconfigureLine(platform::CommState& state, const LineSettings& line, const FlowControl& flow);

}  // namespace tarnix::serial
