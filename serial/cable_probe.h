// The cable probe: the programming cable sends the four probe bytes straight back and
// shows CTS and DSR; a modem answers with more, an empty port with nothing.
#pragma once
#include <span>
#include <string>
#include <vector>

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
inline constexpr int kMostReceived = kReceiveBuffer - 1;

// Opens port n by itself, tests it and closes it again. `own` is the probing object's
// state: its own open port is held, and is reported so without being touched.
ProbeOutcome ProbePort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                       const PortState& own, int port);

PortClass ClassOf(ProbeOutcome outcome);

inline PortClass ClassifyPort(platform::SerialDevices& devices, platform::UserInterface& ui, platform::Clock& clock,
                              const PortState& own, int port) {
    return ClassOf(ProbePort(devices, ui, clock, own, port));
}

// A port to probe together with others.
struct ProbeCandidate {
    // The port number: what the object's own open port is compared with, and how findings
    // are reported.
    int port = 0;
    // The device names, tried in turn until one opens. Access denied ends the tries: the
    // port is held.
    std::vector<std::string> names;
};

// Port n as the probe opens it: "COM%d:", then "\\.\COM%d".
ProbeCandidate ComPortCandidate(int port);
// Ports first to last, in order.
std::vector<ProbeCandidate> ComPortCandidates(int first, int last);

// What the probe found on one port.
struct ProbeFinding {
    int port = 0;
    ProbeOutcome outcome = kProbeAbsent;
    // When no name opened: the error of the last name tried (0 for the object's own port,
    // which is not tried at all).
    long open_error = 0;
    std::string opened_name;  // the name that opened; empty when none did
    bool lines = false;       // CTS and DSR were both on
    long write_error = 0;     // the probe bytes could not be written (the box was shown); 0 when they were
    std::string received;     // what came back, at most 19 bytes
};

// Probes the candidates at once, on the caller's thread, by the rules of ProbePort: every
// port is opened, configured, asked for its lines and sent the probe bytes; boxes for
// failed writes follow, in the candidates' order; then one loop reads them all, each port
// until it has 19 bytes or has been quiet for 3000 ms after its own last byte (after its
// own write while none came, or after the last box where boxes were shown). Every handle
// is closed before it returns. A port refused because one of the other candidates reached
// the same device is probed again once the others are closed, as a probe one after the
// other would have found it. The findings are in the candidates' order.
std::vector<ProbeFinding> ProbePorts(platform::SerialDevices& devices, platform::UserInterface& ui,
                                     platform::Clock& clock, const PortState& own,
                                     std::span<const ProbeCandidate> candidates);

}  // namespace tarnix::serial
