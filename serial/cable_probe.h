// The cable probe: the programming cable sends the four probe bytes straight back and
// shows CTS and DSR; a modem answers with more, an empty port with nothing.
#pragma once
#include "serial/port_state.h"
#include "serial/serial_platform.h"

namespace tarnix::serial {

// Outcomes of probing one port.
enum ProbeOutcome : int {
    kProbeHeld = 0,         // another program holds the port
    kProbeAbsent = 1,       // the port could not be opened for another reason
    kProbeOther = 2,        // opened; neither the cable's echo nor its lines alone
    kProbeAnswered = 3,     // 5 bytes or more came back: a device that answers
    kProbeCable = 5,        // the exact echo with CTS and DSR on
    kProbeEchoNoLines = 6,  // the exact echo without both lines
    kProbeLinesOnly = 7,    // nothing came back, but CTS and DSR were on
};

// Port classes: 1 the cable is there, 2 a usable port without it, 3 not usable.
enum PortClass : int { kClassCable = 1, kClassUsable = 2, kClassUnusable = 3 };

inline constexpr uint64_t kQuietMilliseconds = 3000;  // the wait after the last byte
inline constexpr int kReceiveBuffer = 20;             // of which at most 19 are filled

// Opens port n by itself, tests it and closes it again. `own` is the probing object's
// state: its own open port is held, and is reported so without being touched.
ProbeOutcome ProbePort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                       const PortState& own, int port);

PortClass ClassOf(ProbeOutcome outcome);

inline PortClass ClassifyPort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                              const PortState& own, int port) {
    return ClassOf(ProbePort(devices, ui, clock, own, port));
}

}  // namespace tarnix::serial
